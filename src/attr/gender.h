#pragma once
// Gender: It, Male or Female.
//
// Thread-safety: the gender is constant after construction, so every operation is safe from
// any thread without a lock. The absent Gender is one immortal object and answers "It".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "has/gender.h"

namespace attr {

class Thing;

class Gender final : public Kind<has::Gender> {
 public:
  // The absent Gender (Found is false, "It"); also the registry's prototype.
  static Gender& Absent();
  // `gender` is one of "It", "MALE", "Male", "male", "M", "m", "FEMALE", "Female", "female",
  // "F", "f", taken exactly as given; any other text gives It.
  explicit Gender(std::string_view gender);

  // has::Gender
  std::string GenderText() const override;

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  // The value with surrounding white space removed, read as the constructor reads it.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Gender"; }

 private:
  struct AbsentTag {};
  explicit Gender(AbsentTag);

  const std::uint8_t gender_;  // 0 It, 1 Male, 2 Female; constant after construction
};

std::shared_ptr<Gender> NewGender(std::string_view gender);

}  // namespace attr
