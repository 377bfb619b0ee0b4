// A help file of arbitrary bytes: reading its topics, then finding them by every name, alias
// and beginning of one, must never crash, hang or let a limit pass.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "help/topics.h"
#include "log/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    logging::SetSink([](std::string_view, std::size_t) {});
    return true;
  }();
  (void)ready;

  help::Topics topics;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  // Twice, so that every topic of the second reading replaces one of the first.
  topics.Add("fuzz.kvz", in);
  topics.Add("again.kvz", in);
  if (topics.size() > help::maxTopics) std::abort();
  for (const std::string& name : topics.Names()) {
    const auto found = topics.Find(name);
    if (found.empty() || name.size() > help::maxWordBytes) std::abort();
    for (const help::Topic* t : found) {
      if (t->text.size() > help::maxTextBytes || t->aliases.size() > help::maxAliases) {
        std::abort();
      }
      for (const std::string& alias : t->aliases) {
        if (topics.Find(alias).empty()) std::abort();
        (void)topics.Find(std::string_view(alias).substr(0, 1));
      }
    }
  }
  return 0;
}
