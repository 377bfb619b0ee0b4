#pragma once
// The Gender capability.

#include <string>

#include "has/attribute.h"

namespace has {

class Gender : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Gender;

  // "It", "Male" or "Female"; "It" on the absent Gender.
  virtual std::string GenderText() const = 0;
};

}  // namespace has
