#include "cmd/handlers/close.h"

#include "cmd/handlers/open.h"

namespace cmd::handlers {

namespace {

// Unlike OPEN, a word that names nothing is told alone: CLOSE RED FOO names FOO.
constexpr swing closing{
    .open = false,
    .ask = "What did you want to close?",
    .refusals = {.tail = "' here to close.",
                 .several = "You can only close one thing at a time.",
                 .failuresFirst = true},
    .nameDefaultIsWords = true,
    .cannot = "You cannot close ",
    .already = " is already closed.",
    .actorDone = "You close ",
    .someoneDoes = " closes ",
    .doorDoes = " closes.",
};

}  // namespace

void close::process(state& s) {
  SwingDoor(s, closing);
}

}  // namespace cmd::handlers
