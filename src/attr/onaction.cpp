/*
 * Holds a list of command lines and gives out one at random on request. The list is built once,
 * from a vector or a decoded field, and is then shared read-only, so copying an OnAction copies a
 * pointer and not the strings. FindOnAction falls back on the absent object, whose empty list
 * yields no action.
 */
#include "attr/onaction.h"

#include <fmt/format.h>

#include <utility>

#include "attr/thing.h"
#include "config/random.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {

OnAction& OnAction::Absent() {
  static OnAction* const absent = new OnAction(AbsentTag{});
  return *absent;
}

// Null is replaced by an empty list here, so the other methods dereference actions_ without a
// check.
OnAction::OnAction(std::shared_ptr<const Lines> actions)
    : Kind(false), actions_(actions ? std::move(actions) : std::make_shared<const Lines>()) {}

OnAction::OnAction(AbsentTag) : Kind(true), actions_(std::make_shared<const Lines>()) {}

std::string OnAction::ActionText() const {
  // No lines leaves nothing to draw from; the generator is not touched.
  if (actions_->empty()) return {};
  // The index must stay below the size: with three lines, 0 to 2.
  return (*actions_)[config::RandomBelow(actions_->size())];
}

has::AttributePtr OnAction::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<OnAction>(actions_);
}

text::tree::Node* OnAction::Dump(text::tree::Node* node) const {
  text::tree::Node* line =
      node->Append("{} {} - actions {}:", fmt::ptr(this), TypeName(), actions_->size());
  // Returning early avoids a branch with nothing under it.
  if (actions_->empty()) return line;
  text::tree::Node* branch = line->Branch();
  for (std::size_t i = 0; i < actions_->size(); ++i) {
    branch->Append("#{}: {}", i, text::Quote((*actions_)[i]));
  }
  return line;
}

has::MarshaledField OnAction::Marshal() const {
  if (!Found()) return {};
  return {"onaction", recordjar::encode::StringList(*actions_)};
}

has::AttributePtr OnAction::Unmarshal(std::string_view data) const {
  return NewOnAction(recordjar::decode::StringList(data));
}

std::shared_ptr<OnAction> NewOnAction(std::vector<std::string> actions) {
  return std::make_shared<OnAction>(std::make_shared<const OnAction::Lines>(std::move(actions)));
}

has::OnAction& FindOnAction(const Thing& thing) {
  return thing.FindAttr<has::OnAction>(OnAction::Absent());
}

}  // namespace attr
