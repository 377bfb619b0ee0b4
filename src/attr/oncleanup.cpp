/*
 * Creates the text observers get on a cleanup and finds it on a Thing.
 */
#include "attr/oncleanup.h"

#include "attr/thing.h"

namespace attr {

std::shared_ptr<OnCleanup> NewOnCleanup(std::string_view text) {
  return std::make_shared<OnCleanup>(text);
}

has::OnCleanup& FindOnCleanup(const Thing& thing) {
  return thing.FindAttr<has::OnCleanup>(OnCleanup::Absent());
}

}  // namespace attr
