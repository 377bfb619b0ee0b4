#pragma once
// ObserverTextKind: what the OnReset and OnCleanup kinds share, a text for observers kept
// trimmed of white space at both ends. They differ only in their capability and names,
// which the traits give:
//
//   struct onResetTraits {
//     using Interface = has::OnReset;
//     static constexpr std::string_view field = "onreset", typeName = "attr::OnReset";
//   };
//
// Thread-safety: the text is constant after construction, so every operation is safe from
// any thread without a lock. The absent object of each kind is immortal.

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "text/quote.h"
#include "text/tree/tree.h"
#include "text/unicode.h"

namespace attr {

template <typename Traits>
class ObserverTextKind final : public Kind<typename Traits::Interface> {
  using base = Kind<typename Traits::Interface>;

 public:
  // The absent object (Found is false, empty text); also the registry's prototype.
  static ObserverTextKind& Absent() {
    static ObserverTextKind* const absent = new ObserverTextKind();
    return *absent;
  }
  // Keeps `text` trimmed of white space at both ends.
  explicit ObserverTextKind(std::string_view text) : base(false), text_(text::TrimSpace(text)) {}

  // has::ObserverText
  std::string Text() const override { return text_; }

  // has::Attribute
  has::AttributePtr Copy() const override {
    // The absent object is immortal: hand it out without a count to share between threads.
    if (!this->Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
    return std::make_shared<ObserverTextKind>(text_);
  }
  text::tree::Node* Dump(text::tree::Node* node) const override {
    return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), text::Quote(text_));
  }
  has::MarshaledField Marshal() const override {
    if (!this->Found()) return {};
    return {std::string(Traits::field), text_};
  }
  has::AttributePtr Unmarshal(std::string_view data) const override {
    return std::make_shared<ObserverTextKind>(data);
  }
  std::string_view TypeName() const override { return Traits::typeName; }

 private:
  ObserverTextKind() : base(true) {}

  const std::string text_;  // constant after construction, trimmed
};

}  // namespace attr
