#pragma once
// HELP: the topics of the data directory's help folder (help/topics.h). Alone it lists their
// names in columns, as COMMANDS lists the command words; with a word it shows the topic the
// word names, or lists the topics it could mean.
//
// Needs no lock beyond the actor's location: the topics are only read after start-up.

#include "cmd/handler.h"

namespace cmd::handlers {

class helpCommand final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
