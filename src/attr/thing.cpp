#include "attr/thing.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "attr/internal/registry.h"
#include "attr/internal/uid.h"
#include "config/config.h"
#include "has/inventory.h"
#include "has/locate.h"
#include "has/name.h"
#include "has/reset.h"
#include "recordjar/decode/decoder.h"
#include "text/quote.h"

namespace attr {
namespace {

// `made` as the attribute base, sharing its ownership; null for null or a foreign kind.
AttributePtr asAttribute(has::AttributePtr made) {
  if (made == nullptr) return nullptr;
  Attribute* base = made->Base();
  if (base == nullptr) return nullptr;
  return AttributePtr(std::move(made), base);
}

// The name of a Thing for log lines: its Name, or `preset`.
std::string nameOf(const Thing& thing, std::string_view preset) {
  for (has::Name* name : thing.FindAttrs<has::Name>()) return name->NameText(preset);
  return std::string(preset);
}

has::Inventory* inventoryOf(const Thing& thing) {
  const std::vector<has::Inventory*> found = thing.FindAttrs<has::Inventory>();
  return found.empty() ? nullptr : found.front();
}

}  // namespace

Thing::Thing(Key, std::uint64_t uid) : uid_(uid + 1) {}

ThingPtr Thing::New(std::vector<AttributePtr> attributes) {
  auto thing = std::make_shared<Thing>(Key{}, internal::NextUIDNumber());
  thing->Add(std::move(attributes));
  return born(std::move(thing));
}

ThingPtr Thing::born(ThingPtr thing) {
  internal::RaiseThingCount();
  if (config::Debug.Things) {
    thing->logFinalizing_ = true;
    logging::Printf("NewThing: {}: {}", thing->String(), text::Quote(nameOf(*thing, "?")));
  }
  return thing;
}

Thing::~Thing() {
  // A Thing dropped without Free still leaves no attribute pointing at it, and no longer
  // counts as live.
  if (!freed_) {
    for (const AttributePtr& a : attributes_) a->SetParent(nullptr);
    if (uid_.load(std::memory_order_relaxed) != 0) internal::LowerThingCount();
  }
  if (logFinalizing_) logging::Printf("Finalizing: {}", String());
}

void Thing::Add(std::vector<AttributePtr> attributes) {
  const threads::MutexLock lock(mu_);
  std::erase(attributes, nullptr);
  for (AttributePtr& a : attributes) {
    a->SetParent(this);
    offered_.fetch_or(a->Capabilities(), std::memory_order_relaxed);
  }
  // Room for what the maker reserved (a copy reserves one more, for the Locate that placing
  // it adds), instead of growing one attribute at a time.
  attributes_.reserve(attributes_.size() + attributes.capacity());
  for (AttributePtr& a : attributes) attributes_.push_back(std::move(a));
}

void Thing::Add(AttributePtr attribute) {
  // One at a time, as the loaders add each field's attribute: no list of one is made for it.
  if (attribute == nullptr) return;
  const threads::MutexLock lock(mu_);
  attribute->SetParent(this);
  offered_.fetch_or(attribute->Capabilities(), std::memory_order_relaxed);
  attributes_.push_back(std::move(attribute));
}

void Thing::Remove(std::initializer_list<const Attribute*> attributes) {
  const threads::MutexLock lock(mu_);
  for (auto given = std::rbegin(attributes); given != std::rend(attributes); ++given) {
    // The last one added, should one be in the list twice.
    const auto hit = std::find_if(std::make_reverse_iterator(attributes_.end()),
                                  std::make_reverse_iterator(attributes_.begin()),
                                  [&](const AttributePtr& a) { return a.get() == *given; });
    if (hit.base() == attributes_.begin()) continue;
    (*hit)->SetParent(nullptr);
    attributes_.erase(std::next(hit).base());
  }
  has::Capabilities offered = 0;
  for (const AttributePtr& a : attributes_) offered |= a->Capabilities();
  offered_.store(offered, std::memory_order_relaxed);
}

void Thing::unmarshalField(std::int64_t recordNumber, std::string_view name,
                           std::string_view value) {
  if (internal::IgnoredField(name)) return;
  if (name == "REF") {
    ref_ = internal::SharedText(recordjar::decode::Keyword(value));
    return;
  }
  const has::Attribute* prototype = internal::Marshaler(name);
  if (prototype == nullptr) {
    if (recordNumber == -1) {
      logging::Printf("Unknown attribute: {}", name);
    } else {
      logging::Printf("[Record: {}] Unknown attribute: {}", recordNumber, name);
    }
    return;
  }
  if (AttributePtr attribute = asAttribute(prototype->Unmarshal(value))) {
    Add(std::move(attribute));
  }
}

void Thing::Unmarshal(std::int64_t recordNumber, const recordjar::Record& record) {
  reserveAttributes(record.size());
  for (const auto [name, value] : record) unmarshalField(recordNumber, name, value);
}

void Thing::Unmarshal(std::int64_t recordNumber, const recordjar::Record& record,
                      std::string_view description) {
  constexpr std::string_view descriptionField = "DESCRIPTION";
  reserveAttributes(record.contains(descriptionField) ? record.size() : record.size() + 1);
  bool described = false;
  // Fields come in ascending order of their names: the description takes its place there.
  for (const auto [name, value] : record) {
    if (!described && name >= descriptionField) {
      unmarshalField(recordNumber, descriptionField, description);
      described = true;
      if (name == descriptionField) continue;
    }
    unmarshalField(recordNumber, name, value);
  }
  if (!described) unmarshalField(recordNumber, descriptionField, description);
}

void Thing::reserveAttributes(std::size_t fields) {
  // One attribute a field; REF makes none, which leaves room for the Locate that placing the
  // Thing adds.
  const threads::MutexLock lock(mu_);
  attributes_.reserve(attributes_.size() + fields);
}

std::vector<AttributePtr> Thing::snapshot() const {
  const threads::ReaderLock lock(mu_);
  return {attributes_.begin(), attributes_.end()};
}

recordjar::Record Thing::Marshal() const {
  recordjar::Record record;
  record.Set("ref", UID());
  // Attributes are asked without the list locked: saving one may look at its own Thing.
  for (const AttributePtr& a : snapshot()) {
    has::MarshaledField field = a->Marshal();
    if (!field.name.empty()) record.Set(field.name, field.value);
  }
  return record;
}

template <void (Attribute::*Hook)()>
void Thing::runHooks(has::Capability hook) {
  // No lock of our own: a hook may change this Thing's attributes (equipping a body).
  std::vector<AttributePtr> hooked;
  {
    const threads::ReaderLock lock(mu_);
    for (const AttributePtr& a : attributes_) {
      if (a->Offers(hook)) hooked.push_back(a);
    }
  }
  for (const AttributePtr& a : hooked) {
    if (has::Inventory* inventory = inventoryOf(*this)) {
      for (const ThingPtr& inside : inventory->Contents()) inside->runHooks<Hook>(hook);
    }
    ((*a).*Hook)();
  }
}

void Thing::LoadHooks() {
  runHooks<&Attribute::LoadHook>(has::Capability::LoadHook);
}
void Thing::ResetHooks() {
  runHooks<&Attribute::ResetHook>(has::Capability::ResetHook);
}
void Thing::SaveHooks() {
  runHooks<&Attribute::SaveHook>(has::Capability::SaveHook);
}

ThingPtr Thing::copy(bool deep) const {
  const std::vector<AttributePtr> attributes = snapshot();
  // Made straight into the list the copy keeps, with room for the Locate that placing it adds:
  // every Thing the zone loader places comes here.
  internal::PackedList<AttributePtr> copies;
  copies.reserve(attributes.size() + 1);
  for (const AttributePtr& a : attributes) {
    // A shallow copy of a container holds nothing: an inventory copies itself empty.
    if (AttributePtr attribute = asAttribute(deep ? a->Copy() : a->ShallowCopy())) {
      copies.push_back(std::move(attribute));
    }
  }
  // The UID is drawn after the contents' copies, as New would.
  auto thing = std::make_shared<Thing>(Key{}, internal::NextUIDNumber());
  {
    const threads::MutexLock lock(thing->mu_);
    thing->attributes_.swap(copies);
    for (const AttributePtr& a : thing->attributes_) {
      a->SetParent(thing.get());
      thing->offered_.fetch_or(a->Capabilities(), std::memory_order_relaxed);
    }
  }
  thing->ref_ = ref_;
  return born(std::move(thing));
}

ThingPtr Thing::Copy() const {
  return copy(false);
}
ThingPtr Thing::DeepCopy() const {
  return copy(true);
}

ThingPtr Copy(const ThingPtr& thing) {
  return thing == nullptr ? nullptr : thing->Copy();
}
ThingPtr DeepCopy(const ThingPtr& thing) {
  return thing == nullptr ? nullptr : thing->DeepCopy();
}

void Thing::SetOrigins() {
  // One pass over the list, without making the lists of each kind: every copy the zone
  // loader places comes here.
  bool resets = false;
  has::Locate* locate = nullptr;
  {
    const threads::ReaderLock lock(mu_);
    for (const AttributePtr& a : attributes_) {
      resets = resets || a->Offers(has::Capability::Reset);
      if (locate == nullptr && a->Offers(has::Capability::Locate)) {
        locate = static_cast<has::Locate*>(a->As(has::Capability::Locate));
      }
    }
  }
  if (resets && locate != nullptr) locate->SetOrigin(locate->Where());
  if (has::Inventory* inventory = inventoryOf(*this)) {
    for (const ThingPtr& inside : inventory->Everything()) inside->SetOrigins();
    for (const ThingPtr& inside : inventory->Disabled()) inside->SetOrigins();
  }
}

bool Thing::collectableLocked() const {
  for (const AttributePtr& a : attributes_) {
    if (a->Offers(has::Capability::Player)) return false;
  }
  for (const AttributePtr& a : attributes_) {
    if (!a->Offers(has::Capability::Reset)) continue;
    return !static_cast<has::Reset*>(a->As(has::Capability::Reset))->Unique();
  }
  return true;
}

bool Thing::Collectable() const {
  const threads::ReaderLock lock(mu_);
  return collectableLocked();
}

void Thing::NotUnique() {
  const threads::MutexLock lock(mu_);
  if (uid_.exchange(0, std::memory_order_relaxed) != 0) internal::LowerThingCount();
}

std::string Thing::UID() const {
  const std::uint64_t uid = uid_.load(std::memory_order_relaxed);
  return uid == 0 ? std::string() : internal::FormatUID(uid - 1);
}

std::string Thing::String() const {
  return fmt::format("{} {} - uid: {}", fmt::ptr(this), typeName, UID());
}

void Thing::Free() {
  const threads::MutexLock lock(mu_);
  const bool unique = uid_.load(std::memory_order_relaxed) != 0;
  if (freed_) {
    if (unique) {
      logging::Printf("Warning, already freed: {} {} - uid: {}", fmt::ptr(this), typeName, UID());
    }
    return;
  }
  for (AttributePtr& a : attributes_) {
    a->Free();
    a.reset();
  }
  attributes_.clear();
  offered_.store(0, std::memory_order_relaxed);
  freed_ = true;
  if (unique) internal::LowerThingCount();
}

bool Thing::Freed() const {
  const threads::ReaderLock lock(mu_);
  return freed_;
}

text::tree::Node* Thing::Dump(text::tree::Node* node) const {
  std::vector<AttributePtr> attributes;
  std::string name = "???";
  bool collectable = false;
  std::string uid;
  {
    const threads::ReaderLock lock(mu_);
    attributes.assign(attributes_.begin(), attributes_.end());
    uid = UID();
    collectable = collectableLocked();
    for (const AttributePtr& a : attributes_) {
      if (!a->Offers(has::Capability::Name)) continue;
      name = static_cast<has::Name*>(a->As(has::Capability::Name))->NameText(name);
    }
  }
  text::tree::Node* line = node->Append(
      "{} {} - uid: {} ({}), ref: {}, collectable: {}, attributes: {}", fmt::ptr(this), typeName,
      uid, text::Quote(name), text::Quote(Ref()), collectable, attributes.size());
  text::tree::Node* branch = line->Branch();
  // Each attribute dumps itself with the list unlocked: a dump may look at its own Thing.
  for (const AttributePtr& a : attributes) {
    try {
      a->Dump(branch);
    } catch (const std::exception& e) {
      branch->Append("{} {} - (error {})", fmt::ptr(a.get()), a->TypeName(), e.what());
    }
  }
  return line;
}

void Thing::DumpToLog(std::string_view label, const char* file, unsigned line) const {
  text::tree::Tree tree;
  tree.Width = 110;
  tree.Indent = 20;
  tree.Offset = 13;
  Dump(tree.Branch());
  const std::string_view path(file);
  const auto slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  logging::Write(
      fmt::format("Debug @ {}:{} ({})\n", base, line, text::Quote(label)) + tree.Render(),
      logging::Where{file, line});
}

}  // namespace attr
