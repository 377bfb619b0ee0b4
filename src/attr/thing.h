#pragma once
// Thing: an identity and an ordered list of attributes. What a Thing is and can do follows
// from its attributes; it only manages the list.
//
// Ownership: Things are held by ThingPtr (shared ownership). A Thing owns its attributes;
// attributes point back to it without owning, and take a ThingPtr of it with
// shared_from_this() where something must outlive the call (an event queued for it). Free releases
// the attributes and what they hold early, which breaks every owning chain; the storage goes when
// the last ThingPtr does.
//
// Thread-safety: the attribute list is guarded by `mu_` (a small reader/writer spin lock):
// Add, Remove, Free and NotUnique write, lookups read. Marshal, Dump and Copy take a snapshot
// of the list and ask the attributes with it unlocked, so an attribute may look at its own
// Thing. Lock order: a Thing before its attributes, a container before what it contains. These
// locks keep the list consistent; the world's consistency comes from the inventory locks that
// commands hold. A reference a lookup returns stays valid while the caller's locks keep the
// attribute in the list.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "attr/attribute.h"
#include "attr/internal/packed_list.h"
#include "attr/internal/shared_text.h"
#include "attr/internal/spin_shared_mutex.h"
#include "log/log.h"
#include "recordjar/record.h"
#include "text/tree/tree.h"
#include "threads/mutex.h"

namespace attr {

class Thing;
using ThingPtr = std::shared_ptr<Thing>;
using AttributePtr = std::shared_ptr<Attribute>;

class Thing : public std::enable_shared_from_this<Thing> {
 public:
  // A new unique Thing with the next UID and the given attributes, in order; counted in
  // ThingCount. With the setting Debug.Things its making and reclaiming are logged.
  static ThingPtr New(std::vector<AttributePtr> attributes = {});

  ~Thing();
  Thing(const Thing&) = delete;
  Thing& operator=(const Thing&) = delete;

  // Appends each attribute in order, making this Thing its parent.
  void Add(std::vector<AttributePtr> attributes);
  void Add(AttributePtr attribute);
  // Removes each given attribute (by identity), clearing its parent; others are passed over.
  void Remove(std::initializer_list<const Attribute*> attributes);

  // The first attribute offering I's capability, in list order, or `prototype` (the absent
  // object of the wanted kind) when there is none. Allocates nothing. I is the capability's
  // interface and must be named (FindAttr<has::Name>(Name::Absent())): it is never deduced
  // from the prototype, whose concrete type would be the wrong target for the cast.
  template <typename I>
  I& FindAttr(std::type_identity_t<I>& prototype) const {
    if (!Offers(I::capability)) return prototype;
    return findOffered<I>(prototype);
  }
  // Whether an attribute offers I's capability. Allocates nothing and leaves no reference
  // behind, so it is safe on a Thing that may be freed meanwhile.
  template <typename I>
  bool HasAttr() const {
    return Offers(I::capability);
  }
  // What the attributes offer between them, as the list is now. Takes no lock: a miss costs
  // one load, and the answer may be read on a Thing that is being freed.
  has::Capabilities Offered() const noexcept { return offered_.load(std::memory_order_relaxed); }
  bool Offers(has::Capability c) const noexcept { return (Offered() & has::Bit(c)) != 0; }
  // The same as a reference that keeps the attribute alive, or null when there is none: for a
  // caller that holds no lock covering this Thing, which may be freed meanwhile.
  template <typename I>
  std::shared_ptr<I> FindAttrRef() const {
    if (!Offers(I::capability)) return nullptr;
    const threads::ReaderLock lock(mu_);
    for (const AttributePtr& a : attributes_) {
      if (a->Offers(I::capability))
        return std::shared_ptr<I>(a, static_cast<I*>(a->As(I::capability)));
    }
    return nullptr;
  }
  // Every attribute offering I's capability, in list order.
  template <typename I>
  std::vector<I*> FindAttrs() const {
    std::vector<I*> found;
    if (!Offers(I::capability)) return found;
    const threads::ReaderLock lock(mu_);
    for (const AttributePtr& a : attributes_) {
      if (a->Offers(I::capability)) found.push_back(static_cast<I*>(a->As(I::capability)));
    }
    return found;
  }

  // Fills `ref` and the attributes from `record`; `recordNumber` (-1 for none) goes into
  // the log line of an unknown field.
  void Unmarshal(std::int64_t recordNumber, const recordjar::Record& record);
  // The same, with `description` read as the record's DESCRIPTION field whether the record
  // has one or not: how the zone loader gives every Thing its unfolded description without
  // copying each record to change it.
  void Unmarshal(std::int64_t recordNumber, const recordjar::Record& record,
                 std::string_view description);
  // The Thing as a record for saving: "ref" holds the UID, then each attribute's field.
  recordjar::Record Marshal() const;

  // Run the hooks of the attributes that have them, contents first (see LoadHook).
  void LoadHooks();
  void ResetHooks();
  void SaveHooks();

  // A copy with a new UID and this Thing's ref: Copy leaves inventories empty, DeepCopy
  // copies their contents too.
  ThingPtr Copy() const;
  ThingPtr DeepCopy() const;

  // Records where this Thing (if it resets) and everything inside it now are as origins.
  void SetOrigins();
  // False for a unique item that resets and for a player; true otherwise.
  bool Collectable() const;
  // Makes this Thing a template: no UID, not counted.
  void NotUnique();

  // "#UID-..." formatted from the number, or empty for a template.
  std::string UID() const;
  // The UID as a number: its counter value + 1, or 0 for none. Cheaper than UID for
  // comparing.
  std::uint64_t UIDKey() const noexcept { return uid_.load(std::memory_order_relaxed); }
  std::string_view Ref() const noexcept { return ref_.View(); }
  // "0x... attr::Thing - uid: #UID-..." : how log lines name a Thing.
  std::string String() const;

  // Frees every attribute and the list itself; the UID and ref stay for the log.
  void Free();
  bool Freed() const;

  // Appends this Thing's line and, beneath it, each attribute's dump.
  text::tree::Node* Dump(text::tree::Node* node) const;
  // Logs the dump of this Thing with the caller's file and line and `label`.
  void DumpToLog(std::string_view label, const char* file = __builtin_FILE(),
                 unsigned line = __builtin_LINE()) const;

  static constexpr std::string_view typeName = "attr::Thing";

 private:
  struct Key {};

 public:
  // `uid`: the counter value of internal::NextUIDNumber.
  Thing(Key, std::uint64_t uid);

 private:
  // FindAttr's scan, kept out of line: a miss, the common case, inlines to one load and a
  // test.
  template <typename I>
  [[gnu::noinline]] I& findOffered(I& prototype) const {
    const threads::ReaderLock lock(mu_);
    for (const AttributePtr& a : attributes_) {
      if (a->Offers(I::capability)) return *static_cast<I*>(a->As(I::capability));
    }
    return prototype;
  }
  template <void (Attribute::*Hook)()>
  void runHooks(has::Capability hook);
  ThingPtr copy(bool deep) const;
  // The end of making a Thing: counted, and logged with Debug.Things.
  static ThingPtr born(ThingPtr thing);
  void unmarshalField(std::int64_t recordNumber, std::string_view name, std::string_view value);
  void reserveAttributes(std::size_t fields);
  // The attribute list as it is now, for asking attributes things with the list unlocked.
  std::vector<AttributePtr> snapshot() const;
  // Collectable, with the list already locked.
  bool collectableLocked() const REQUIRES_SHARED(mu_);

  // Small, as a world holds a million Things: held only for a few reads or writes of the list
  // and never across a call that can wait. The two flags share its word.
  mutable internal::SpinSharedMutex mu_;
  bool freed_ GUARDED_BY(mu_) = false;
  bool logFinalizing_ = false;  // Constant after New.
  // The UID's counter value plus one; 0 for none. Atomic, as attributes ask their parent's
  // UID from SetParent while Add or Remove hold mu_; changed only by NotUnique, under mu_.
  std::atomic<std::uint64_t> uid_;
  // Set while the Thing is built, then constant; shared with the copies made of it. 8 bytes
  // and one small block, not a shared_ptr's 16 and a string with its control block.
  internal::SharedText ref_;
  // 16 bytes, not a vector's 24: with the ref in 8, a Thing of the world costs 80 bytes with
  // its control block.
  internal::PackedList<AttributePtr> attributes_ GUARDED_BY(mu_);
  // The union of the attributes' capabilities: written under mu_ with the list, read without.
  std::atomic<has::Capabilities> offered_{0};
};

// Copy and DeepCopy of a Thing that may be none.
ThingPtr Copy(const ThingPtr& thing);
ThingPtr DeepCopy(const ThingPtr& thing);

}  // namespace attr
