/*
 * Tracks which items fill a body's named slots, and turns those slots into saved fields, dumps and
 * vetoes. Wear, Wield and Hold differ only in the usage bit they hand to occupy, which fills
 * slots; Remove and RemoveAll empty them. Questions about items go through occupant, because a
 * slot's usage bits can outlast the item its weak reference named. For a save, SaveHook adds the
 * missing purpose attributes and Marshal writes names with counts; for a load, DecodeSlots and
 * NewBody rebuild the slots, and EquipFromInventory fills them from what the owner carries.
 */
#include "attr/body.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <utility>

#include "attr/holdable.h"
#include "attr/holding.h"
#include "attr/internal/registry.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "attr/wearable.h"
#include "attr/wearing.h"
#include "attr/wieldable.h"
#include "attr/wielding.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {
namespace {

// Matches the whole value, so zero or a combination of bits yields an empty view. The views refer
// to string literals and so outlive the body they describe.
std::string_view bitName(Body::usageBits bit) {
  for (const auto& [b, name] : Body::usageBitNames) {
    if (b == bit) return name;
  }
  return {};
}

// A count of a slot field: a decimal with an optional sign; anything else (empty, not a
// number, too large to hold) counts as 1.
long long slotCount(std::string_view value) {
  // std::from_chars takes a leading minus but no plus, so one plus is stripped by hand: "+5" gives
  // 5 and "-3" gives -3.
  const bool plus = !value.empty() && value.front() == '+';
  if (plus) value.remove_prefix(1);
  // Turns away a second sign, which stripping the plus would otherwise let through: "+-5" would be
  // read as -5, but counts as 1.
  if (value.empty() || value.front() == '+' || (plus && value.front() == '-')) return 1;
  long long n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // Both tests are needed: "2x" parses as 2 but stops before the end, while a number too large for
  // long long is reported through ec.
  if (ec != std::errc() || end != value.data() + value.size()) return 1;
  return n;
}

// Compares by pointer and keeps the order of first sight, so results follow body order. The search
// is linear, which suits lists as short as a body's.
void addDistinct(std::vector<ThingPtr>& things, ThingPtr thing) {
  if (std::find(things.begin(), things.end(), thing) == things.end()) {
    things.push_back(std::move(thing));
  }
}

}  // namespace

// The object is created once, on first use, and never deleted, so references to it and the
// uncounted pointer Copy hands out hold even while statics are destroyed at exit.
Body& Body::Absent() {
  static Body* const absent = new Body(AbsentTag{});
  return *absent;
}

// The extra bit makes a real body offer the SaveHook capability; the absent one passes no extra
// and does not offer it.
Body::Body(std::vector<slot> slots)
    : Kind(false, has::Bit(has::Capability::SaveHook)), slots_(std::move(slots)) {}

Body::Body(AbsentTag) : Kind(true) {}

// Returns an owning pointer, so the item stays in memory while the caller looks at it. The slot
// itself is left as it is: stale bits remain until occupy overwrites them or a removal clears
// them.
ThingPtr Body::occupant(const slot& s) {
  if ((s.usage & inUse) == 0) return nullptr;
  ThingPtr thing = s.used.lock();
  // A freed item may still be referred to from elsewhere, but it is gone from the world.
  if (thing == nullptr || thing->Freed()) return nullptr;
  return thing;
}

// First fit, all or nothing. An item with slots {"HAND", "HAND"} takes the first free hand, then
// finds that one occupied by itself and takes the next. With one hand free the second search fails
// and the first hand is given back. An item that names no slots succeeds without occupying
// anything.
bool Body::occupy(const has::Slotable& item, usageBits bit) {
  if (!Found()) return false;
  Thing* parent = item.Parent();
  if (parent == nullptr) return false;
  // Only a Thing owned by a pointer can be referred to without owning it.
  const ThingPtr thing = parent->weak_from_this().lock();
  if (thing == nullptr) return false;
  for (const std::string& name : item.Slots()) {
    auto free = std::find_if(slots_.begin(), slots_.end(), [&](const slot& s) {
      return s.ref.View() == name && (s.usage & missing) == 0 && occupant(s) == nullptr;
    });
    if (free == slots_.end()) {
      // Remove goes by the item, not by this call, so after a failure the item holds no slot at
      // all, not even one it had before.
      Remove(*thing);
      return false;
    }
    free->used = thing;
    // Assigned rather than or-ed in, as the slot may still carry the bit of an item that has gone;
    // this keeps it to one purpose. The missing bit cannot be lost, since the search skips such
    // slots.
    free->usage = bit;
  }
  return true;
}

bool Body::Wear(const has::Wearable& item) {
  return occupy(item, wearing);
}

bool Body::Wield(const has::Wieldable& item) {
  return occupy(item, wielding);
}

bool Body::Hold(const has::Holdable& item) {
  return occupy(item, holding);
}

void Body::Remove(const Thing& thing) {
  for (slot& s : slots_) {
    // Compares the raw reference instead of asking occupant, so that an item already marked freed
    // can still be taken out of its slots.
    if ((s.usage & inUse) == 0 || s.used.lock().get() != &thing) continue;
    s.used.reset();
    s.usage &= static_cast<usageBits>(~inUse);
  }
}

void Body::RemoveAll() {
  for (slot& s : slots_) {
    if ((s.usage & inUse) == 0) continue;
    s.used.reset();
    s.usage &= static_cast<usageBits>(~inUse);
  }
}

// An item that fills several slots, such as a two-handed one, is listed once, at the place of its
// first slot.
std::vector<ThingPtr> Body::using_(usageBits bit) const {
  std::vector<ThingPtr> things;
  for (const slot& s : slots_) {
    if ((s.usage & bit) == 0) continue;
    if (ThingPtr thing = occupant(s)) addDistinct(things, std::move(thing));
  }
  return things;
}

std::vector<ThingPtr> Body::Wearing() const {
  return using_(wearing);
}

std::vector<ThingPtr> Body::Wielding() const {
  return using_(wielding);
}

std::vector<ThingPtr> Body::Holding() const {
  return using_(holding);
}

// Rests on usageBitNames having a word for each bit of inUse: a purpose without a word there would
// read as not in use.
bool Body::Using(const Thing& thing) const {
  return !Usage(thing).empty();
}

// The first slot the item occupies decides, which is enough because occupy gives the same bit to
// all the slots it fills in one call.
std::string_view Body::Usage(const Thing& thing) const {
  for (const slot& s : slots_) {
    if (const ThingPtr used = occupant(s); used.get() == &thing) {
      return bitName(s.usage & inUse);
    }
  }
  return {};
}

// A name appears once per slot, so an item in both hands gives {"HAND", "HAND"}.
std::vector<std::string> Body::SlotsOf(const Thing& thing) const {
  std::vector<std::string> names;
  for (const slot& s : slots_) {
    if (const ThingPtr used = occupant(s); used.get() == &thing) names.push_back(s.ref.String());
  }
  return names;
}

// Each slot strikes at most one name off the list, so repeats must be matched by separate slots:
// {"HAND", "HAND"} on a body with one HAND leaves a name over and gives false. Occupied slots
// count as well. An empty list gives false, as success is reported only on matching the last name.
bool Body::Has(std::span<const std::string> refs) const {
  std::vector<std::string_view> wanted(refs.begin(), refs.end());
  for (const slot& s : slots_) {
    if ((s.usage & missing) != 0) continue;
    const auto it = std::find(wanted.begin(), wanted.end(), s.ref.View());
    if (it == wanted.end()) continue;
    if (wanted.size() == 1) return true;
    wanted.erase(it);
  }
  return false;
}

// With {"HAND"}, a free first hand and a sword in the second, the sword is found; with both hands
// in use, only the first hand's item is. An item filling two of the wanted slots strikes off both
// names but is returned once.
std::vector<ThingPtr> Body::UsedBy(std::span<const std::string> refs) const {
  std::vector<std::string_view> wanted(refs.begin(), refs.end());
  std::vector<ThingPtr> things;
  for (const slot& s : slots_) {
    if ((s.usage & missing) != 0) continue;
    const auto it = std::find(wanted.begin(), wanted.end(), s.ref.View());
    if (it == wanted.end()) continue;
    // A free slot takes nothing off the list: the next slot of that name may be in the way.
    ThingPtr thing = occupant(s);
    if (thing == nullptr) continue;
    addDistinct(things, std::move(thing));
    wanted.erase(it);
  }
  return things;
}

has::AttributePtr Body::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  std::vector<slot> slots;
  slots.reserve(slots_.size());
  for (const slot& s : slots_) {
    // Masking with missing drops the purpose bits together with the reference; a copied bit
    // without its item would break the pairing of the two.
    slots.push_back({s.ref, {}, static_cast<usageBits>(s.usage & missing)});
  }
  return std::make_shared<Body>(std::move(slots));
}

text::tree::Node* Body::Dump(text::tree::Node* node) const {
  text::tree::Node* line = node->Append("{} {}", fmt::ptr(this), TypeName());
  if (slots_.empty()) return line;
  text::tree::Node* branch = line->Branch();
  for (const slot& s : slots_) {
    const ThingPtr used = occupant(s);
    // An item that has gone no longer counts as using the slot.
    const usageBits bits = used != nullptr ? s.usage : static_cast<usageBits>(s.usage & missing);
    std::string words;
    // The words follow the order of the table; a wielded item's slot shows as 00000100 [wielding].
    for (const auto& [bit, name] : usageBitNames) {
      if ((bits & bit) == 0) continue;
      if (!words.empty()) words.push_back(' ');
      words.append(name);
    }
    if (used != nullptr) {
      branch->Append("{} - ref: {}, inuse: {} {}, usageBits: {:08b} [{}]", slot::typeName,
                     text::Quote(s.ref.View()), fmt::ptr(used.get()),
                     text::Quote(FindName(*used).NameText("Something")), bits, words);
    } else {
      branch->Append("{} - ref: {}, usageBits: {:08b} [{}]", slot::typeName,
                     text::Quote(s.ref.View()), bits, words);
    }
  }
  return line;
}

// Found stays true afterwards, as it depends on the absent flag alone. A freed body has no slots
// left, so an item that names one can no longer be put on it.
void Body::Free() {
  if (!Found()) return;
  RemoveAll();
  slots_.clear();
  Attribute::Free();
}

has::MarshaledField Body::Marshal() const {
  if (!Found()) return {};
  // The "!" makes a missing slot a name of its own, so two hands and one missing hand are counted
  // apart, as HAND 2 and !HAND 1. Which items occupy the slots is not part of this field.
  std::vector<std::string> names;
  names.reserve(slots_.size());
  for (const slot& s : slots_)
    names.push_back((s.usage & missing) != 0 ? "!" + s.ref.String() : s.ref.String());
  return {"body", EncodeSlots(names)};
}

has::AttributePtr Body::Unmarshal(std::string_view data) const {
  return NewBody(DecodeSlots(data));
}

void Body::SaveHook() {
  if (!Found()) return;
  Thing* parent = Parent();
  if (parent == nullptr) return;
  // What the parent already has is looked up first, and each flag is set again after an Add, so a
  // second worn item does not add a second Wearing.
  bool hasHolding = FindHolding(*parent).Found();
  bool hasWearing = FindWearing(*parent).Found();
  bool hasWielding = FindWielding(*parent).Found();
  for (const slot& s : slots_) {
    if (hasHolding && hasWearing && hasWielding) break;
    // Bits left behind by an item that has gone must not bring in an attribute for a purpose no
    // longer served.
    if (occupant(s) == nullptr) continue;
    if ((s.usage & holding) != 0 && !hasHolding) {
      parent->Add(NewHolding({}));
      hasHolding = true;
    } else if ((s.usage & wearing) != 0 && !hasWearing) {
      parent->Add(NewWearing({}));
      hasWearing = true;
    } else if ((s.usage & wielding) != 0 && !hasWielding) {
      parent->Add(NewWielding({}));
      hasWielding = true;
    }
  }
}

namespace {

// The slots of `refs` (see NewBody); slots of one name share its text.
std::vector<Body::slot> slotsOf(const std::vector<std::string>& refs) {
  std::vector<Body::slot> slots;
  slots.reserve(refs.size());
  for (const std::string& ref : refs) {
    const bool missing = !ref.empty() && ref.front() == '!';
    const std::string_view name = missing ? std::string_view(ref).substr(1) : ref;
    const auto same = std::find_if(slots.begin(), slots.end(),
                                   [name](const Body::slot& s) { return s.ref.View() == name; });
    // Copying the SharedText of an earlier slot shares its text. The "!" is cut off before the
    // search, so "!HAND" and "HAND" share one name and differ only in the missing bit.
    internal::SharedText text = same != slots.end() ? same->ref : internal::SharedText(name);
    slots.push_back({std::move(text), {}, missing ? Body::missing : Body::usageBits{0}});
  }
  return slots;
}

}  // namespace

std::shared_ptr<Body> NewBody(const std::vector<std::string>& refs) {
  return std::make_shared<Body>(slotsOf(refs));
}

const std::vector<std::string>& PlayerSlots() {
  // Adds up to 11 for the head and neck, 2 x 11 for the arms, 4 for the torso and 2 x 5 for the
  // legs: 47. Built on the first call; later callers get the same list.
  static const std::vector<std::string> slots = [] {
    std::vector<std::string> refs{"HEAD", "FACE",  "EAR",       "EYE",       "NOSE", "EYE",
                                  "EAR",  "MOUTH", "UPPER_LIP", "LOWER_LIP", "NECK"};
    for (int arm = 0; arm < 2; ++arm) {
      refs.insert(refs.end(), {"SHOULDER", "UPPER_ARM", "ELBOW", "LOWER_ARM", "WRIST", "HAND",
                               "FINGER", "FINGER", "FINGER", "FINGER", "THUMB"});
    }
    refs.insert(refs.end(), {"BACK", "CHEST", "WAIST", "PELVIS"});
    for (int leg = 0; leg < 2; ++leg) {
      refs.insert(refs.end(), {"UPPER_LEG", "KNEE", "LOWER_LEG", "ANKLE", "FOOT"});
    }
    return refs;
  }();
  return slots;
}

std::shared_ptr<Body> NewPlayerBody() {
  // Every player's body shares the names of these slots.
  static const std::vector<Body::slot>* const slots =
      new std::vector<Body::slot>(slotsOf(PlayerSlots()));
  // The shared list serves as a pattern: the names are shared, but the slots must be this body's
  // own, since occupy writes to them.
  std::vector<Body::slot> copy;
  copy.reserve(slots->size());
  for (const Body::slot& s : *slots) copy.push_back({s.ref, {}, s.usage});
  return std::make_shared<Body>(std::move(copy));
}

has::Body& FindBody(const Thing& thing) {
  return thing.FindAttr<has::Body>(Body::Absent());
}

std::vector<std::string> DecodeSlots(std::string_view data) {
  std::vector<std::string> names;
  for (const auto& [name, value] : recordjar::decode::PairList(data)) {
    const long long count = slotCount(value);
    if (count <= 0) continue;
    // Never negative, as names stops growing at maxSlots. With 250 names held and a count of 10,
    // the room is 6: six are added, the cut is logged and the remaining pairs are dropped. Filling
    // the list exactly is not logged.
    const std::size_t room = maxSlots - names.size();
    // The cast keeps its value because counts of 0 or less were skipped above.
    if (static_cast<unsigned long long>(count) > room) {
      names.insert(names.end(), room, name);
      logging::Printf("Too many slots, keeping the first {}: {}", maxSlots,
                      text::Quote(data.substr(0, 80)));
      break;
    }
    names.insert(names.end(), static_cast<std::size_t>(count), name);
  }
  return names;
}

std::string EncodeSlots(const std::vector<std::string>& names) {
  std::map<std::string, std::size_t> counts;
  // operator[] starts a new name at 0, so {"HAND", "HEAD", "HAND"} becomes HAND 2 and HEAD 1.
  // Order among different names is lost here.
  for (const std::string& name : names) ++counts[name];
  std::map<std::string, std::string> pairs;
  for (const auto& [name, count] : counts) pairs.emplace(name, std::to_string(count));
  return recordjar::encode::PairList(pairs, recordjar::encode::arrow);
}

has::VetoPtr JunkVeto(const Thing* item, const Thing& actor,
                      std::span<const std::string_view> cmds) {
  if (item == nullptr) return nullptr;
  for (const std::string_view cmd : cmds) {
    if (cmd != "JUNK") continue;
    // An actor without a body gets the absent one, whose lack of slots makes the usage empty, so
    // no veto follows.
    const std::string_view usage = FindBody(actor).Usage(*item);
    if (usage.empty()) continue;
    return NewVeto(cmd, "You connot junk " + FindName(*item).TheName("something") + " while " +
                            std::string(usage) + " it.");
  }
  return nullptr;
}

void EquipFromInventory(Thing* owner, const std::vector<std::string>& refs, Body::usageBits bit,
                        bool report) {
  if (owner == nullptr) return;
  // "holding" gives "hold" and "holdable", and likewise for wearing and wielding.
  const std::string_view word = bitName(bit);
  // Zero or combined bits have no word, so there is no purpose to equip for.
  if (word.size() <= 3) return;
  const std::string verb(word.substr(0, word.size() - 3));
  const std::string able = verb + "able";
  const std::string ownerName = report ? FindName(*owner).NameText("Something") : std::string();

  has::Body& body = FindBody(*owner);
  if (!body.Found()) {
    if (report) {
      logging::Printf("  {}, ref: {} - body not found, cannot {} items", text::Quote(ownerName),
                      text::Quote(owner->Ref()), verb);
    }
    return;
  }
  has::Inventory& inventory = FindInventory(*owner);
  // Items are equipped in the order of refs, so when two compete for the same slot the earlier one
  // gets it.
  for (const std::string& ref : refs) {
    const ThingPtr item = inventory.SearchByRef(ref);
    if (item == nullptr) {
      if (report) {
        logging::Printf("  {}, ref: {}, {} item not found in inventory, ref: {}",
                        text::Quote(ownerName), text::Quote(owner->Ref()), able, text::Quote(ref));
      }
      continue;
    }
    bool found = false;
    switch (bit) {
      case Body::holding:
        if (const auto holdable = FindHoldable(*item); holdable->Found()) {
          found = true;
          body.Hold(*holdable);
        }
        break;
      case Body::wearing:
        if (has::Wearable& wearable = FindWearable(*item); wearable.Found()) {
          found = true;
          body.Wear(wearable);
        }
        break;
      case Body::wielding:
        if (has::Wieldable& wieldable = FindWieldable(*item); wieldable.Found()) {
          found = true;
          body.Wield(wieldable);
        }
        break;
      // Body::missing has a word and so passes the length test above, but it is no way to use an
      // item; the first item found ends the call here.
      default:
        return;
    }
    // Not enough free slots is no fault of the file: the item simply stays unequipped.
    if (!found && report) {
      logging::Printf("  {}, ref: {} - {}, not a {} item, ref: {}", text::Quote(ownerName),
                      text::Quote(owner->Ref()), text::Quote(FindName(*item).NameText("Something")),
                      able, text::Quote(ref));
    }
  }
}

void RegisterEquipmentKinds() {
  // Tests and start-up may both ask for the registry; fill it once.
  static std::once_flag once;
  std::call_once(once, [] {
    internal::AddMarshaler(Body::Absent(), {"body"});
    internal::AddMarshaler(Holdable::Absent(), {"holdable"});
    internal::AddMarshaler(Holding::Absent(), {"holding"});
    internal::AddMarshaler(Wearable::Absent(), {"wearable"});
    internal::AddMarshaler(Wearing::Absent(), {"wearing"});
    internal::AddMarshaler(Wieldable::Absent(), {"wieldable"});
    internal::AddMarshaler(Wielding::Absent(), {"wielding"});
  });
}

}  // namespace attr
