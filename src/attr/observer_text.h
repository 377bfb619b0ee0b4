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
// Copies share the text (internal::SharedText).
//
// Thread-safety: the text is constant after construction, so every operation is safe from
// any thread without a lock. The absent object of each kind is immortal.

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "attr/internal/shared_text.h"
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
  // One sharing `text` (already trimmed) with others: how copies are made.
  explicit ObserverTextKind(internal::SharedText text) : base(false), text_(std::move(text)) {}

  // has::ObserverText
  std::string Text() const override { return text_.String(); }

  // has::Attribute
  has::AttributePtr Copy() const override {
    // The absent object is immortal: hand it out without a count to share between threads.
    if (!this->Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
    return std::make_shared<ObserverTextKind>(internal::SharedText(text_));
  }
  text::tree::Node* Dump(text::tree::Node* node) const override {
    return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), text::Quote(text_.View()));
  }
  has::MarshaledField Marshal() const override {
    if (!this->Found()) return {};
    return {std::string(Traits::field), text_.String()};
  }
  has::AttributePtr Unmarshal(std::string_view data) const override {
    return std::make_shared<ObserverTextKind>(data);
  }
  std::string_view TypeName() const override { return Traits::typeName; }

 private:
  ObserverTextKind() : base(true) {}

  const internal::SharedText text_;  // constant after construction, trimmed, shared with copies
};

}  // namespace attr
