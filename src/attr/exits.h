#pragma once
// Exits: the ways out of a location, one slot per direction, each leading to the inventory
// of another location or nowhere. A Thing with Exits is a location.
//
// Ownership: a slot holds a plain has::Inventory pointer and owns nothing. Locations are
// owned by the zone tables and live as long as the world; Free empties the slots before a
// location goes. An inventory's location is its Parent().
//
// Storage: most locations have two to four exits, so the slots that lead somewhere are kept
// in place, in direction order, up to four; a location with more keeps all ten on the heap.
// 80 bytes a location instead of 120.
//
// Thread-safety: the slots are guarded by `mu_`. They are set while the world is built and
// only read afterwards, by commands holding the locks of the locations involved. The
// absent Exits is one immortal object that takes no lock and links nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "attr/direction.h"
#include "has/exits.h"

namespace has {
class Inventory;
}  // namespace has

namespace attr {

class Thing;

class Exits final : public Kind<has::Exits> {
 public:
  // The absent Exits (Found is false, leads nowhere); also the registry's prototype.
  static Exits& Absent();
  // All ten slots empty.
  Exits();
  ~Exits() override;

  // has::Exits
  void AutoLink(Direction direction, has::Inventory* to) override;
  void AutoUnlink(Direction direction) override;
  has::Inventory* LeadsTo(Direction direction) const override;
  void Link(Direction direction, has::Inventory* to) override;
  // "You can see exits north, east and down.", and the like.
  std::string List() const override;
  has::DirectionResult NormalizeDirection(std::string_view text) const override;
  std::vector<has::Inventory*> Surrounding() const override;
  std::string ToName(Direction direction) const override;
  void Unlink(Direction direction) override;
  std::vector<std::vector<has::Inventory*>> Within(int moves, has::Inventory& from) const override;

  // has::Attribute
  // The copy leads where this Exits does.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Empties the slots, then drops the parent.
  void Free() override;
  // "exit" or "exits": direction → UID of the location each slot leads to.
  has::MarshaledField Marshal() const override;
  // An Exits with every slot empty, whatever `data` holds: the zone loader links the slots
  // once every location of the zone exists.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Exits"; }

 private:
  struct AbsentTag {};
  explicit Exits(AbsentTag);

  using Slots = std::array<has::Inventory*, exitCount>;
  static constexpr std::size_t inPlace = 4;
  Slots slots() const;
  Slots slotsLocked() const REQUIRES_SHARED(mu_);
  // Keeps `slots` in place or on the heap, whichever their number needs.
  void storeLocked(const Slots& slots) REQUIRES(mu_);
  void linkLocked(Direction direction, has::Inventory* to) REQUIRES(mu_);
  bool spilledLocked() const REQUIRES_SHARED(mu_);

  std::uint16_t leads_ GUARDED_BY(mu_) = 0;  // a bit for each direction that leads somewhere
  // Not owning: the slots that lead somewhere in direction order while there are at most
  // `inPlace` of them, otherwise all ten on the heap (owned).
  union Store {
    std::array<has::Inventory*, inPlace> near;
    Slots* all;
  } store_ GUARDED_BY(mu_){.near = {}};
};

std::shared_ptr<Exits> NewExits();
// The first Exits capability of `thing`, or the absent Exits. The reference is valid while
// the caller's locks keep the attribute in the Thing's list.
has::Exits& FindExits(const Thing& thing);

// Enters the kinds of locations and their obstacles into the registry: Exits ("exits",
// "exit"), Vetoes ("veto", "vetoes") and Barrier ("barrier"). Start-up only; safe to call
// again.
void RegisterWorldKinds();

}  // namespace attr
