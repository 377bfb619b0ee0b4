#pragma once
// Start: marks a location where players enter the game. Every Start that exists is kept in
// one process-wide list, in the order they were made, from which Pick draws at random.
//
// Ownership: the list does not own its Starts; a Start leaves it when it is freed or
// destroyed, whichever comes first.
//
// Thread-safety: Starts are made, copied and freed from several threads once the game runs,
// so the list is guarded by a mutex of its own. The list keeps each Start's Thing as a weak
// pointer, so Pick never follows a raw parent pointer. The mutex is taken after a Thing's
// lock (Thing::Add and Thing::Free set parents and free Starts with it held) and is never
// held while a Thing's lock is taken. The absent Start is one immortal object that is never
// listed.

#include <cstddef>
#include <memory>
#include <string_view>

#include "attr/attribute.h"
#include "has/start.h"

namespace attr {

class Thing;

class Start final : public Kind<has::Start> {
 public:
  // The absent Start (Found is false); also the registry's prototype. Pick works on it.
  static Start& Absent();
  // A new Start, appended to the list.
  Start();
  ~Start() override;

  // has::Start
  // The inventory of the Thing of a Start drawn at random from the list with the process-wide
  // generator. Starts whose Thing is gone or holds no inventory are not drawn; nullptr when no
  // Start is left to draw from.
  has::Inventory* Pick() const override;

  // has::Attribute
  // A new Start, appended to the list.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Takes this Start out of the list, keeping the order of the others; drops the parent.
  void Free() override;
  // ("start", "").
  has::MarshaledField Marshal() const override;
  // Also tells the list which Thing this Start now belongs to.
  void SetParent(Thing* parent) override;
  // The value is ignored: a new Start, appended to the list.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Start"; }

 private:
  struct AbsentTag {};
  explicit Start(AbsentTag);
};

std::shared_ptr<Start> NewStart();
// The number of Starts in the list.
std::size_t StartCount();
// The first Start of `thing`, or the absent Start. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Start& FindStart(const Thing& thing);

// Enters "start" into the registry. Start-up only; safe to call again.
void RegisterStartKinds();

}  // namespace attr
