#include "attr/gender.h"

#include <fmt/format.h>

#include <array>

#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {
namespace {

constexpr std::array<std::string_view, 3> genderName{"It", "Male", "Female"};

struct Form {
  std::string_view text;
  std::uint8_t gender;
};

// The spellings world files use. Upper-case "IT" is not among them; like every unknown
// form it gives It all the same.
constexpr std::array<Form, 11> genderIndex{{
    {"It", 0},
    {"MALE", 1},
    {"Male", 1},
    {"male", 1},
    {"M", 1},
    {"m", 1},
    {"FEMALE", 2},
    {"Female", 2},
    {"female", 2},
    {"F", 2},
    {"f", 2},
}};

std::uint8_t indexOf(std::string_view gender) {
  for (const Form& form : genderIndex) {
    if (form.text == gender) return form.gender;
  }
  return 0;
}

}  // namespace

Gender& Gender::Absent() {
  static Gender* const absent = new Gender(AbsentTag{});
  return *absent;
}

Gender::Gender(std::string_view gender) : Kind(false), gender_(indexOf(gender)) {}

Gender::Gender(AbsentTag) : Kind(true), gender_(0) {}

std::string Gender::GenderText() const {
  return std::string(genderName[gender_]);
}

has::AttributePtr Gender::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Gender>(genderName[gender_]);
}

text::tree::Node* Gender::Dump(text::tree::Node* node) const {
  return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), text::Quote(genderName[gender_]));
}

has::MarshaledField Gender::Marshal() const {
  if (!Found()) return {};
  return {"gender", recordjar::encode::Keyword(genderName[gender_])};
}

has::AttributePtr Gender::Unmarshal(std::string_view data) const {
  return std::make_shared<Gender>(text::TrimSpace(data));
}

std::shared_ptr<Gender> NewGender(std::string_view gender) {
  return std::make_shared<Gender>(gender);
}

}  // namespace attr
