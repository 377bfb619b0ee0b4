#pragma once
// Vetoes: before acting, commands ask the Things involved whether they object. An objection
// is a Veto: the command word it applies to and the message the actor sees instead.
//
// Every attribute that can object offers the Vetoes capability and answers Check: a Vetoes
// attribute with its fixed list, a Barrier, a Door, the equipment kinds and a Player.

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "has/attribute.h"

namespace has {

class Veto {
 public:
  virtual ~Veto() = default;
  // The command word it applies to, upper-case.
  virtual std::string Command() const = 0;
  // The message for the actor.
  virtual std::string Message() const = 0;
  // Appends "<identity> <type> - cmd: "...", msg: "..."" to `node`.
  virtual text::tree::Node* Dump(text::tree::Node* node) const = 0;
};

using VetoPtr = std::shared_ptr<const Veto>;

class Vetoes : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Vetoes;

  // The veto of the first of `cmds`, in the order given, that this checker objects to, or
  // nullptr. `actor` is the Thing attempting the command.
  virtual VetoPtr Check(const attr::Thing& actor, std::span<const std::string_view> cmds) const = 0;
  VetoPtr Check(const attr::Thing& actor, std::initializer_list<std::string_view> cmds) const {
    return Check(actor, std::span<const std::string_view>(cmds.begin(), cmds.size()));
  }
};

}  // namespace has
