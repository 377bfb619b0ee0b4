// The record-jar reader and writer on arbitrary bytes: neither may crash, hang or grow
// memory without bound; reading from a stream must give what reading the same bytes from
// memory gives, and the writer must accept whatever the reader produced.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "recordjar/recordjar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  // The first byte picks the free-text name, so fields that equal it are exercised too.
  std::string_view freetext = "description";
  if (!in.empty() && (in[0] & 1) != 0) freetext = "name";

  const recordjar::Jar jar = recordjar::Read(in, freetext);
  std::istringstream stream{std::string(in)};
  if (recordjar::Read(stream, freetext) != jar) __builtin_trap();

  std::ostringstream out;
  recordjar::Write(jar, out, freetext);
  const recordjar::Jar again = recordjar::Read(out.str(), freetext);
  // Every written record has a field, so it reads back as at least one record.
  std::size_t written = 0;
  for (const auto& record : jar) {
    for (const auto& field : record) {
      if (!field.name.empty()) {
        ++written;
        break;
      }
    }
  }
  if (written > 0 && again.empty()) __builtin_trap();
  return 0;
}
