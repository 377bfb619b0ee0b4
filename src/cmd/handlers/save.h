#pragma once
// SAVE: the player's file is written (playerfile/). The records are built while the command
// holds the player's locks and written to disk once the locks are let go (state::AfterLocks),
// so that a slow disk never holds the world still; the report comes where SAVE stood.

#include <string_view>

#include "cmd/handler.h"

namespace cmd::handlers {

class save final : public handler {
 public:
  void process(state& s) override;
};

inline constexpr std::string_view savedText = "You have been saved.";
inline constexpr std::string_view saveFailedText =
    "Oops! There was an error saving. Please notify admin.";

}  // namespace cmd::handlers
