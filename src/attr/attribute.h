#pragma once
// The base of every attribute kind: its parent Thing, its capability bits and the plain
// implementations of the contract that most kinds share.
//
// Thread-safety: `parent_` is guarded by `mu_`; kinds with state of their own may guard it
// with `mu_` too. The capability bits are constant after construction, so lookups test them
// without any lock.

#include <memory>

#include "attr/internal/spin_shared_mutex.h"
#include "has/attribute.h"

namespace attr {

class Thing;

class Attribute : public virtual has::Attribute {
 public:
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;

  // What this attribute offers; tested on every lookup.
  has::Capabilities Capabilities() const noexcept { return capabilities_; }
  bool Offers(has::Capability c) const noexcept { return (capabilities_ & has::Bit(c)) != 0; }
  // The interface of capability `c` on this object, as a pointer to that interface (cast it
  // with static_cast to the capability's type), or nullptr when it is not offered.
  virtual void* As(has::Capability c) noexcept = 0;

  // The copy a shallow copy of the parent Thing takes: the same as Copy, except that an
  // inventory copies itself empty.
  virtual has::AttributePtr ShallowCopy() const { return Copy(); }

  // Hooks, offered through the LoadHook, ResetHook and SaveHook capabilities.
  virtual void LoadHook() {}
  virtual void ResetHook() {}
  virtual void SaveHook() {}

  // has::Attribute
  Attribute* Base() noexcept override { return this; }
  bool Found() const override { return !absent_; }
  void Free() override;
  attr::Thing* Parent() const override;
  void SetParent(attr::Thing* parent) override;

  // The parent as a reference that keeps it alive, or null when there is none or it is going
  // away: safe with no lock held. A Thing takes itself out of its attributes (under their
  // `mu_`) when it is freed, and before its storage goes when it is dropped without Free.
  std::shared_ptr<Thing> SharedParent() const;
  // What the parent offers now (Thing::Offered), 0 when there is none: safe with no lock
  // held, and cheaper than SharedParent for a walk that only asks what the parent is.
  has::Capabilities ParentOffers() const;

 protected:
  // `absent` marks the kind's absent object, whose Free does nothing.
  Attribute(has::Capabilities capabilities, bool absent)
      : capabilities_(capabilities), absent_(absent) {}

 private:
  const has::Capabilities capabilities_;           // constant after construction
  attr::Thing* parent_ GUARDED_BY(mu_) = nullptr;  // not owning: the parent owns us

 protected:
  // Small, as every attribute has one: see SpinSharedMutex for what it may guard. Declared
  // after the eight-byte members above so that it and `absent_` share one word.
  mutable internal::SpinSharedMutex mu_;

 private:
  const bool absent_;  // constant after construction
};

// Implements As and Is for a kind whose own capability is `Own` and which also offers the
// interfaces `Also...`; each interface type names its capability as `capability`.
//
//   class Writing final : public Kind<has::Writing, has::Description> { ... };
template <typename Own, typename... Also>
class Kind : public Attribute, public Own, public Also... {
 public:
  static constexpr has::Capabilities capabilities =
      (has::Bit(Own::capability) | ... | has::Bit(Also::capability));

  void* As(has::Capability c) noexcept override {
    if (c == Own::capability) return static_cast<Own*>(this);
    void* found = nullptr;
    ((found =
          found != nullptr ? found : (c == Also::capability ? static_cast<Also*>(this) : nullptr)),
     ...);
    return found;
  }

  bool Is(const has::Attribute& other) const override {
    const auto* base = dynamic_cast<const Attribute*>(&other);
    return base != nullptr && base->Offers(Own::capability);
  }

 protected:
  explicit Kind(bool absent, has::Capabilities extra = 0)
      : Attribute(capabilities | extra, absent) {}
};

}  // namespace attr
