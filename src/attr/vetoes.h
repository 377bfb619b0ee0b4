#pragma once
// Vetoes: fixed objections a zone author attaches to a Thing ("The statue is far too heavy
// to lift."), one per command word. Also the Veto value every veto checker answers with.
//
// Every copy of a template shares the template's map (copy on write: the map is never
// changed, a Vetoes that let go of it holds none).
//
// Thread-safety: a Veto is immutable, and so is the map once built. The pointer to it is
// set at construction and only dropped by Free; it is guarded by `mu_`. The absent Vetoes is
// one immortal object that takes no lock and objects to nothing.

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "has/vetoes.h"

namespace attr {

class Thing;

class Veto final : public has::Veto {
 public:
  // `cmd` is upper-cased: checkers look vetoes up by upper-case command words.
  Veto(std::string_view cmd, std::string msg);

  // has::Veto
  std::string Command() const override { return cmd_; }
  std::string Message() const override { return msg_; }
  text::tree::Node* Dump(text::tree::Node* node) const override;

  std::string_view TypeName() const { return "attr::Veto"; }

 private:
  const std::string cmd_;
  const std::string msg_;
};

has::VetoPtr NewVeto(std::string_view cmd, std::string msg);

class Vetoes final : public Kind<has::Vetoes> {
 public:
  // The absent Vetoes (Found is false, no vetoes); also the registry's prototype.
  static Vetoes& Absent();
  // Files each veto under its Command(); a later veto for a command replaces an earlier
  // one. Null entries are skipped.
  explicit Vetoes(const std::vector<has::VetoPtr>& vetoes);
  // The map of vetoes by command, shared by every copy.
  using Map = std::map<std::string, has::VetoPtr, std::less<>>;
  // A Vetoes sharing `vetoes` (not null) with others: how copies are made.
  explicit Vetoes(std::shared_ptr<const Map> vetoes);

  // has::Vetoes
  using has::Vetoes::Check;
  // The veto filed under the first of `cmds` that has one; `actor` is not looked at.
  has::VetoPtr Check(const Thing& actor, std::span<const std::string_view> cmds) const override;

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Empties the map, then drops the parent.
  void Free() override;
  // "veto" for one veto (or none), "vetoes" for more: a keyed string list of command and
  // message.
  has::MarshaledField Marshal() const override;
  // Entries of a keyed string list; those with an empty command or message are skipped.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Vetoes"; }

  // Whether this Vetoes holds the very map `other` holds: for tests of the sharing.
  bool SharesVetoes(const Vetoes& other) const;

 private:
  struct AbsentTag {};
  explicit Vetoes(AbsentTag);

  // The map, or null once freed (and on the absent Vetoes).
  std::shared_ptr<const Map> vetoes_ GUARDED_BY(mu_);
};

std::shared_ptr<Vetoes> NewVetoes(const std::vector<has::VetoPtr>& vetoes);
// The first veto checker of `thing` (a Vetoes, Barrier, Door, ...), or the absent Vetoes.
// The reference is valid while the caller's locks keep the attribute in the Thing's list.
has::Vetoes& FindVetoes(const Thing& thing);
// Every veto checker of `thing`, in the order the attributes were added. Never null
// pointers; valid while the caller's locks keep the attributes in the Thing's list.
std::vector<has::Vetoes*> FindAllVetoes(const Thing& thing);
// The first veto any checker of `thing` has against `actor` doing one of `cmds`, asking the
// checkers in attribute order; null when none objects.
has::VetoPtr CheckAllVetoes(const Thing& thing, const Thing& actor,
                            std::span<const std::string_view> cmds);

}  // namespace attr
