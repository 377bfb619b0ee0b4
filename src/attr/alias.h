#pragma once
// Alias: the upper-case words by which players name a Thing, and the qualifiers (adjectives)
// that narrow them down. A qualifier is plain ("RED") or bound to one alias ("RED:APPLE").
// While an Alias belongs to a Thing with a UID, that UID is one of its aliases, so that
// scripted commands can name any Thing exactly.
//
// Thread-safety: the sets never change once built, and every copy of a template shares them,
// so queries take no lock of the Alias's own. The UID alias is the parent's UID as it is when
// asked (see SharedParent); SetParent only notes, in an atomic, a number by which other UIDs
// are turned away without asking. The absent Alias is one immortal object whose queries touch
// no shared count or lock.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "attr/internal/shared.h"
#include "attr/internal/sorted_strings.h"
#include "has/alias.h"

namespace attr {

class Thing;

class Alias final : public Kind<has::Alias> {
  struct Sets;
  struct CopyKey {
    explicit CopyKey() = default;
  };

 public:
  // The absent Alias (Found is false, empty sets); also the registry's prototype.
  static Alias& Absent();
  // Builds the sets from `words` by the rules of NewAlias.
  explicit Alias(const std::vector<std::string>& words);
  // A copy of an Alias whose sets are `sets`; only Copy can make the key.
  Alias(CopyKey, internal::Shared<Sets> sets);

  // has::Alias
  bool HasAlias(std::string_view alias) const override;
  bool HasQualifier(std::string_view qualifier) const override;
  bool HasQualifierForAlias(std::string_view alias, std::string_view qualifier) const override;
  // The aliases in ascending order, the parent's UID among them.
  std::vector<std::string> Aliases() const override;
  std::vector<std::string> Qualifiers() const override;

  // has::Attribute
  // Shares the sets: a copy costs the Alias object alone.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // The words without the UID, which belongs to the Thing, not the file.
  has::MarshaledField Marshal() const override;
  // Notes the key of the new parent's UID, then sets the parent. `parent` may be nullptr.
  void SetParent(Thing* parent) override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Alias"; }

  // Whether this Alias holds the very sets `other` holds: for tests of the sharing.
  bool SharesSets(const Alias& other) const noexcept { return sets_.SharesWith(other.sets_); }

 private:
  using Set = internal::SortedStrings;
  // Built once, then only read. No alias starts with "#UID-": a UID that came from a file or
  // from the Thing a copy was made of must not name this one, and the parent's own is asked.
  struct Sets {
    Set aliases;
    Set qualifiers;
  };
  struct AbsentTag {};
  explicit Alias(AbsentTag);

  static internal::Shared<Sets> setsOf(const std::vector<std::string>& words);
  // The parent's UID, or "" while there is no parent (or it has no UID).
  std::string parentUID() const;

  const internal::Shared<Sets> sets_;  // shared with every copy
  // A scan of a room for one "#UID-..." word asks every Thing there: the key of the UID the
  // parent had when set (Thing::UIDKey; 0 for none) turns away all but the one without a
  // lock. A UID only ever goes, so a match is still asked of the parent. Costs nothing: the
  // allocation of a copy has room for it.
  std::atomic<std::uint64_t> uidKey_{0};
};

// An Alias from `words`, each used in order: empty words and a lone "+" are skipped; "+RED"
// makes the plain qualifier RED; "+RED:APPLE" makes the bound qualifier RED:APPLE and the
// alias APPLE; any other word, upper-cased, becomes an alias.
std::shared_ptr<Alias> NewAlias(const std::vector<std::string>& words);
std::shared_ptr<Alias> NewAlias(std::initializer_list<std::string_view> words);
// The first Alias capability of `thing`, or the absent Alias. The reference is valid while
// the caller's locks keep the attribute in the Thing's list.
has::Alias& FindAlias(const Thing& thing);

}  // namespace attr
