/*
 * Creates the text observers get on a reset and finds it on a Thing.
 */
#include "attr/onreset.h"

#include "attr/thing.h"

namespace attr {

std::shared_ptr<OnReset> NewOnReset(std::string_view text) {
  return std::make_shared<OnReset>(text);
}

has::OnReset& FindOnReset(const Thing& thing) {
  return thing.FindAttr<has::OnReset>(OnReset::Absent());
}

}  // namespace attr
