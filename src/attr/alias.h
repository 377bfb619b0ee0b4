#pragma once
// Alias: the upper-case words by which players name a Thing, and the qualifiers (adjectives)
// that narrow them down. A qualifier is plain ("RED") or bound to one alias ("RED:APPLE").
// While an Alias belongs to a Thing with a UID, that UID is one of its aliases, so that
// scripted commands can name any Thing exactly.
//
// Thread-safety: the qualifiers are constant after construction. The aliases change only in
// SetParent, which Thing calls with its own write lock held; they are guarded by `mu_`, and
// readers share it. The absent Alias is one immortal object whose queries take no lock.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "attr/internal/sorted_strings.h"
#include "has/alias.h"

namespace attr {

class Thing;

class Alias final : public Kind<has::Alias> {
 public:
  // The absent Alias (Found is false, empty sets); also the registry's prototype.
  static Alias& Absent();
  // Builds the sets from `words` by the rules of NewAlias.
  explicit Alias(const std::vector<std::string>& words);

  // has::Alias
  bool HasAlias(std::string_view alias) const override;
  bool HasQualifier(std::string_view qualifier) const override;
  bool HasQualifierForAlias(std::string_view alias, std::string_view qualifier) const override;
  std::vector<std::string> Aliases() const override;
  std::vector<std::string> Qualifiers() const override;

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  // Swaps the UID alias of the old parent (any "#UID-..." alias) for the new parent's UID,
  // if it has one, then sets the parent. `parent` may be nullptr.
  void SetParent(Thing* parent) override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Alias"; }

 private:
  using Set = internal::SortedStrings;
  struct AbsentTag {};
  explicit Alias(AbsentTag);
  // The sets of a copy, as they are.
  Alias(Set aliases, Set qualifiers);

  Set qualifiers_;  // constant after construction
  Set aliases_ GUARDED_BY(mu_);
  // The UID SetParent added, which saving leaves out: it belongs to the Thing, not the file.
  std::string uidAlias_ GUARDED_BY(mu_);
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
