#pragma once
// The contract every attribute kind fulfils, and the capabilities by which Things are asked
// for their attributes.
//
// Each capability interface of this folder (Name, Description, Inventory, ...) derives
// virtually from Attribute, so a reference to any capability also answers the contract:
// Found, Dump, Marshal and the rest. Interfaces hold no data. An operation that would share
// its interface's name, which C++ reserves for constructors, takes the suffix Text:
// Name::NameText(preset), Description::DescriptionText(), Writing::WritingText(); Action's
// Action(), which schedules rather than answers, is Action::Schedule().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/tree/tree.h"

namespace attr {
class Attribute;
class Thing;
}  // namespace attr

namespace has {

// What an attribute can be asked for. A kind offers its own capability and possibly others
// (a Writing is also a Description; a Door is a Description and can veto). The three hooks
// are capabilities too, so that a Thing finds its hooked attributes as cheaply as any other.
enum class Capability : std::uint8_t {
  Name,
  Description,
  Alias,
  Writing,
  Narrative,
  Gender,
  Inventory,
  Locate,
  Exits,
  Door,
  Vetoes,
  Barrier,
  Start,
  Reset,
  OnReset,
  Cleanup,
  OnCleanup,
  Action,
  OnAction,
  Body,
  Health,
  Player,
  Holdable,
  Wearable,
  Wieldable,
  Slotable,
  Holding,
  Wearing,
  Wielding,
  LoadHook,
  ResetHook,
  SaveHook,
};

using Capabilities = std::uint64_t;

constexpr Capabilities Bit(Capability c) {
  return Capabilities{1} << static_cast<unsigned>(c);
}

// A field of a record as an attribute saves itself; an empty name means "not saved".
struct MarshaledField {
  std::string name;
  std::string value;
};

class Attribute {
 public:
  virtual ~Attribute() = default;

  // A new attribute of the same kind and settings, without parent. The absent attribute of
  // a kind copies to itself.
  virtual std::shared_ptr<Attribute> Copy() const = 0;
  // Appends this attribute's line (and its parts beneath it) to `node`; returns the line.
  virtual text::tree::Node* Dump(text::tree::Node* node) const = 0;
  // True for a real attribute, false for the absent attribute of its kind.
  virtual bool Found() const = 0;
  // Releases what the attribute holds (timers, contained Things) and drops its parent.
  virtual void Free() = 0;
  // Whether `other` offers this attribute's own capability.
  virtual bool Is(const Attribute& other) const = 0;
  // The field under which the attribute is saved.
  virtual MarshaledField Marshal() const = 0;
  // The Thing the attribute belongs to, or nullptr. The pointer is valid while the
  // attribute stays in that Thing's list, which the caller's locks guarantee.
  virtual attr::Thing* Parent() const = 0;
  virtual void SetParent(attr::Thing* parent) = 0;
  // A new attribute of this kind built from the raw bytes of a record field; called on the
  // kind's prototype. nullptr for kinds that are never read from files.
  virtual std::shared_ptr<Attribute> Unmarshal(std::string_view data) const = 0;
  // The kind's C++ name as dumps print it, e.g. "attr::Name".
  virtual std::string_view TypeName() const = 0;
  // This object as the base every kind of the attr library derives from, or nullptr for
  // anything else: far cheaper than a cast across the virtual base, on every copy of a Thing.
  virtual attr::Attribute* Base() noexcept { return nullptr; }
};

using AttributePtr = std::shared_ptr<Attribute>;

}  // namespace has
