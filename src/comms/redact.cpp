/*
 * Masks the given addresses in a text, one after another.
 */
#include "comms/redact.h"

namespace comms {

std::string Redact(std::string text, std::initializer_list<std::string_view> addresses) {
  constexpr std::string_view hidden = "???";
  for (const std::string_view address : addresses) {
    // An empty string matches at every position, so the loop below would never end.
    if (address.empty()) continue;
    for (auto at = text.find(address); at != std::string::npos;
         at = text.find(address, at + hidden.size())) {
      text.replace(at, address.size(), hidden);
    }
  }
  return text;
}

}  // namespace comms
