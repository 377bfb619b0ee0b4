#pragma once
// Body: the named slots of a player or creature and which carried item occupies each, worn,
// wielded or held. Also what the equipment kinds (attr/holdable, attr/wearing, ...) share:
// their slot-list field format, the junk veto and equipping an owner from its inventory.
//
// Ownership: a slot refers to its item weakly; the inventory that carries the item owns it.
// An item that is gone (reclaimed, or freed and merely still referred to elsewhere) counts as
// occupying nothing, so a slot never hands out a freed Thing.
//
// Thread-safety: the slots have no lock of their own. They are guarded by the inventory lock
// of the location the body's Thing is in, which commands hold; the hooks run where their
// callers hold the locks involved (zone loading, $RESET, game entry, SAVE). The absent Body
// is one immortal object without slots.
//
// A slot's name is a SharedText that every copy of the body shares (and the slots of one name
// within a body too): a creature's eight slots cost 32 bytes each, not 56.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attr/attribute.h"
#include "attr/internal/shared_text.h"
#include "has/body.h"
#include "has/vetoes.h"

namespace attr {

class Thing;

class Body final : public Kind<has::Body> {
 public:
  // How a slot is used: at most one of wearing, wielding and holding, and only while an
  // item occupies the slot.
  using usageBits = std::uint8_t;
  static constexpr usageBits missing = 1;  // the body lacks this slot; it is never used
  static constexpr usageBits wearing = 2;
  static constexpr usageBits wielding = 4;
  static constexpr usageBits holding = 8;
  static constexpr usageBits inUse = wearing | wielding | holding;
  // The word of each single bit, as players read it ("You stop wielding ...").
  static constexpr std::array<std::pair<usageBits, std::string_view>, 4> usageBitNames{{
      {missing, "missing"},
      {wearing, "wearing"},
      {wielding, "wielding"},
      {holding, "holding"},
  }};

  struct slot {
    internal::SharedText ref;   // the slot name, such as "HAND"; never changes
    std::weak_ptr<Thing> used;  // the occupying item; not owning
    usageBits usage = 0;

    static constexpr std::string_view typeName = "attr::Body::slot";
  };

  // The absent Body (Found is false, no slots); also the registry's prototype.
  static Body& Absent();
  explicit Body(std::vector<slot> slots);

  // The slots in body order. For dumps and tests; a slot's `used` counts only while the
  // item is alive and not freed.
  const std::vector<slot>& Slots() const { return slots_; }

  // has::Body
  bool Wear(const has::Wearable& item) override;
  bool Wield(const has::Wieldable& item) override;
  bool Hold(const has::Holdable& item) override;
  void Remove(const Thing& thing) override;
  void RemoveAll() override;
  std::vector<std::shared_ptr<Thing>> Wearing() const override;
  std::vector<std::shared_ptr<Thing>> Wielding() const override;
  std::vector<std::shared_ptr<Thing>> Holding() const override;
  bool Using(const Thing& thing) const override;
  std::string_view Usage(const Thing& thing) const override;
  std::vector<std::string> SlotsOf(const Thing& thing) const override;
  bool Has(std::span<const std::string> refs) const override;
  std::vector<std::shared_ptr<Thing>> UsedBy(std::span<const std::string> refs) const override;

  // has::Attribute
  // The same slots in the same order, missing ones still missing, but all free: the copy
  // carries none of the items its source uses. Its own load or reset hooks equip it.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Frees every slot, forgets the slots, drops the parent.
  void Free() override;
  // "body": a pair list of each slot name ("!" before a missing one) and its count.
  has::MarshaledField Marshal() const override;
  // Pairs of slot name and count (empty or not a number: 1; 0 or less: none).
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Body"; }

  // attr::Attribute
  // Before a player is written: gives the parent an empty Holding, Wearing or Wielding for
  // each purpose some slot is used for and the parent has no attribute of yet, so that what
  // the body uses is saved.
  void SaveHook() override;

 private:
  struct AbsentTag {};
  explicit Body(AbsentTag);

  // The occupy step of Wear, Wield and Hold.
  bool occupy(const has::Slotable& item, usageBits bit);
  std::vector<std::shared_ptr<Thing>> using_(usageBits bit) const;
  // The item occupying `s`, or null when the slot is free or its item has gone.
  static std::shared_ptr<Thing> occupant(const slot& s);

  std::vector<slot> slots_;  // Guarded by the inventory lock of the owner's location.
};

// A body with a slot of each name, in order; "!HAND" makes a missing "HAND" slot.
std::shared_ptr<Body> NewBody(const std::vector<std::string>& refs);
// The names of the 47 slots every player has, in the order of a new player's body: head and
// face, two arms with five-fingered hands, torso, two legs. A body read back from a file has
// the same slots in another order (the field keeps only counts), so what must read the same
// before and after a save follows this list.
const std::vector<std::string>& PlayerSlots();
// A body with the slots of PlayerSlots, in that order.
std::shared_ptr<Body> NewPlayerBody();
// The first Body of `thing`, or the absent Body. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Body& FindBody(const Thing& thing);

// Shared by the equipment kinds.

// The slot names of a field of slot names and counts ("HAND→2 HEAD"): each name as often as
// its count says; a count that is empty or not a number is 1, one of 0 or less none. Hostile
// counts cannot grow the list past maxSlots (logged).
inline constexpr std::size_t maxSlots = 256;
std::vector<std::string> DecodeSlots(std::string_view data);
// Slot names as that field: each distinct name with its count, sorted.
std::string EncodeSlots(const std::vector<std::string>& names);
// The veto of an item in use: when one of `cmds` is exactly "JUNK" and `actor`'s body uses
// `item`, "You connot junk <the item> while <usage> it.". Null otherwise.
has::VetoPtr JunkVeto(const Thing* item, const Thing& actor,
                      std::span<const std::string_view> cmds);
// Equips `owner` from its own inventory with the items `refs` name, for the purpose `bit`
// (Body::holding, wearing or wielding). With `report` (on load) an owner without body, a
// reference not found and an item of the wrong kind are logged; on reset they are skipped
// silently. Items left without free slots stay unequipped either way.
void EquipFromInventory(Thing* owner, const std::vector<std::string>& refs, Body::usageBits bit,
                        bool report);

// Enters "body", "holdable", "holding", "wearable", "wearing", "wieldable" and "wielding"
// into the registry. Start-up only; safe to call again.
void RegisterEquipmentKinds();

}  // namespace attr
