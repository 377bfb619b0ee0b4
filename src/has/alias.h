#pragma once
// The Alias capability: the words players use for a Thing, with qualifiers.

#include <string>
#include <string_view>
#include <vector>

#include "has/attribute.h"

namespace has {

class Alias : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Alias;

  // Whether the exact (upper-case) word is an alias; the parent's UID is one.
  virtual bool HasAlias(std::string_view alias) const = 0;
  // Whether the exact word is a plain qualifier (a bound "RED:APPLE" does not make RED one).
  virtual bool HasQualifier(std::string_view qualifier) const = 0;
  // Whether `qualifier` is bound to `alias`.
  virtual bool HasQualifierForAlias(std::string_view alias, std::string_view qualifier) const = 0;
  // The sets, in no particular order.
  virtual std::vector<std::string> Aliases() const = 0;
  virtual std::vector<std::string> Qualifiers() const = 0;
};

}  // namespace has
