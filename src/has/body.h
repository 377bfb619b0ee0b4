#pragma once
// The Body capability: the named slots of a player or creature ("HEAD", "HAND", "FINGER"),
// and which carried item occupies which slot, and for what: worn, wielded or held. Several
// slots may share a name; a slot may be missing (a creature that lacks a hand).
//
// A slot only refers to its item; the inventory that carries the item owns it. An item that
// has gone (freed, or reclaimed) no longer counts as occupying anything.
//
// Locking: no lock of its own. Commands use a body while holding the inventory lock of the
// location its Thing is in; the load, reset and save hooks run where their callers hold the
// locks involved. On the absent Body every query answers false, empty or "" and every change
// does nothing.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "has/attribute.h"
#include "has/holdable.h"
#include "has/wearable.h"
#include "has/wieldable.h"

namespace has {

class Body : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Body;

  // Occupy a free slot of each name the item needs, for that purpose; when some name finds
  // none, every slot the item holds is freed again and the answer is false. Whether the
  // item is already in use is the caller's question.
  virtual bool Wear(const Wearable& item) = 0;
  virtual bool Wield(const Wieldable& item) = 0;
  virtual bool Hold(const Holdable& item) = 0;
  // Frees every slot `thing` occupies; missing slots stay missing.
  virtual void Remove(const attr::Thing& thing) = 0;
  // Frees every occupied slot.
  virtual void RemoveAll() = 0;

  // The distinct Things occupying slots for that purpose, in no particular order.
  virtual std::vector<std::shared_ptr<attr::Thing>> Wearing() const = 0;
  virtual std::vector<std::shared_ptr<attr::Thing>> Wielding() const = 0;
  virtual std::vector<std::shared_ptr<attr::Thing>> Holding() const = 0;
  // Whether `thing` occupies any slot.
  virtual bool Using(const attr::Thing& thing) const = 0;
  // "wearing", "wielding" or "holding" for the first slot `thing` occupies, in slot order;
  // "" when it occupies none.
  virtual std::string_view Usage(const attr::Thing& thing) const = 0;
  // The names of the slots `thing` occupies, in body order; none when it occupies none.
  virtual std::vector<std::string> SlotsOf(const attr::Thing& thing) const = 0;
  // Whether there are enough slots of these names that are not missing, free or not. An
  // empty list answers false.
  virtual bool Has(std::span<const std::string> refs) const = 0;
  // The distinct Things occupying the slots `refs` would need: what is in the way after an
  // occupy failed. In no particular order.
  virtual std::vector<std::shared_ptr<attr::Thing>> UsedBy(
      std::span<const std::string> refs) const = 0;
};

}  // namespace has
