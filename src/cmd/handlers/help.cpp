/*
 * Answers from the current topics in one of three ways: the list of names when no word is given,
 * the text when the word finds one topic, or the candidates when it finds several. Nothing is
 * changed, so no order of locks matters here.
 */
#include "cmd/handlers/help.h"

#include <string>
#include <vector>

#include "cmd/handlers/columns.h"
#include "cmd/state.h"
#include "help/topics.h"
#include "message/buffer.h"
#include "text/list.h"

namespace cmd::handlers {

void helpCommand::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  const ::help::Topics& topics = ::help::Current();
  if (s.words.empty()) {
    // Without topics the command ends with ok unset, and no heading is shown over an empty list.
    if (topics.empty()) {
      message::SendInfo(out, "There is no help to be had here.");
      return;
    }
    message::SendInfo(out, "Type HELP and a topic, or a command, to read about it:");
    SendColumns(out, topics.Names());
    s.ok = true;
    return;
  }
  // Further words are ignored: HELP LOOK AT is the help on LOOK.
  const std::string& word = s.words.front();
  const std::vector<const ::help::Topic*> found = topics.Find(word);
  if (found.empty()) {
    message::SendBad(out, "There is no help on '", word, "'. Type HELP to see the topics.");
    return;
  }
  // Several matches count as unanswered: the names are listed and ok stays unset.
  if (found.size() > 1) {
    std::vector<std::string> names;
    for (const ::help::Topic* t : found) names.push_back(t->name);
    message::SendInfo(out, "More than one topic matches '", word, "': ", text::List(names), ".");
    return;
  }
  const ::help::Topic& topic = *found.front();
  message::Send(out, "\033[36m", topic.name, "\033[0m");
  message::Send(out, topic.text);
  s.ok = true;
}

}  // namespace cmd::handlers
