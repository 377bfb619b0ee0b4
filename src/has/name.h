#pragma once
// The Name capability: what a Thing is called.

#include <string>
#include <string_view>

#include "has/attribute.h"

namespace has {

class Name : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Name;

  // The name, or `preset` when it is empty or the attribute is absent.
  virtual std::string NameText(std::string_view preset) const = 0;
  // Name with a leading indefinite article made definite: "a lamp" gives "the lamp".
  virtual std::string TheName(std::string_view preset) const = 0;
};

}  // namespace has
