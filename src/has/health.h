#pragma once
// The Health capability: a Thing's current and maximum health points, regenerating over
// time, and the health part of a player's prompt.

#include <cstdint>
#include <string>

#include "has/attribute.h"

namespace has {

// How much a player's prompt shows; kept by the Player attribute. Any other value is kept
// as it is: a style above long shows the health number without its label.
using PromptStyle = int;
inline constexpr PromptStyle promptNone = 0;
inline constexpr PromptStyle promptBrief = 1;
inline constexpr PromptStyle promptShort = 2;
inline constexpr PromptStyle promptLong = 3;

class Health : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Health;

  struct Points {
    std::int64_t current = 0;
    std::int64_t maximum = 0;
  };

  // The points after regenerating; zeros on the absent Health.
  virtual Points State() = 0;
  // Regenerates, adds `amount` (negative for damage) and keeps the result within 0 and the
  // maximum. Does nothing on the absent Health.
  virtual void Adjust(std::int64_t amount) = 0;
  // Switches regeneration on or off; either way the tick grid starts afresh on the next
  // read or change. Does nothing on the absent Health.
  virtual void AutoUpdate(bool enable) = 0;
  // The health part of the prompt for `style`, after regenerating: empty for none and
  // brief and on the absent Health.
  virtual std::string Prompt(PromptStyle style) = 0;
};

}  // namespace has
