#include "cmd/handlers/equipment_list.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "attr/body.h"
#include "attr/name.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/list.h"
#include "text/unicode.h"

namespace cmd::handlers {
namespace {

// Where a slot of that name first comes on a new player's body; names a player's body lacks
// (a creature's TAIL) come after all of those.
std::size_t rankOf(const std::string& slot) {
  const std::vector<std::string>& order = attr::PlayerSlots();
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), slot) - order.begin());
}

// How slots are ordered: by rankOf, and by name among those a player's body lacks.
std::pair<std::size_t, std::string_view> slotKey(const std::string& slot) {
  return {rankOf(slot), slot};
}
bool slotBefore(const std::string& a, const std::string& b) {
  return slotKey(a) < slotKey(b);
}

// The uses in the order their items are listed when they take the same first slot.
std::size_t rankOfUse(std::string_view use) {
  if (use == "wearing") return 0;
  if (use == "wielding") return 1;
  return 2;
}

struct line {
  std::size_t rank;      // of the item's first slot, as rankOf
  std::string first;     // that slot's name, which orders the names a player's body lacks
  std::size_t useRank;   // as rankOfUse
  std::string item;      // the item's name
  std::string_view use;  // "wearing", "wielding" or "holding"
  std::string slots;     // "hand x2", "finger and thumb"

  bool operator<(const line& other) const {
    return std::tie(rank, first, useRank, item) <
           std::tie(other.rank, other.first, other.useRank, other.item);
  }
};

// The slot names as a player reads them: in the order of rankOf, each once, lower case with
// spaces for underscores, a repeated one with its count ("hand x2").
std::string slotText(std::vector<std::string> slots) {
  std::sort(slots.begin(), slots.end(), slotBefore);
  std::vector<std::string> names;
  for (std::size_t at = 0; at < slots.size();) {
    std::size_t count = 1;
    while (at + count < slots.size() && slots[at + count] == slots[at]) ++count;
    std::string name = text::Lower(slots[at]);
    std::replace(name.begin(), name.end(), '_', ' ');
    if (count > 1) name += " x" + std::to_string(count);
    names.push_back(std::move(name));
    at += count;
  }
  return text::List(names);
}

}  // namespace

void equipmentList::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  const has::Body& body = attr::FindBody(*s.actor);
  std::vector<attr::ThingPtr> used;
  for (const auto& things : {body.Wearing(), body.Wielding(), body.Holding()}) {
    for (const attr::ThingPtr& t : things) {
      if (std::find(used.begin(), used.end(), t) == used.end()) used.push_back(t);
    }
  }
  std::vector<line> lines;
  for (const attr::ThingPtr& t : used) {
    std::vector<std::string> slots = body.SlotsOf(*t);
    if (slots.empty()) continue;
    const auto first = std::min_element(slots.begin(), slots.end(), slotBefore);
    const std::string_view use = body.Usage(*t);
    lines.push_back({rankOf(*first), *first, rankOfUse(use),
                     attr::FindName(*t).NameText("something"), use, slotText(std::move(slots))});
  }
  if (lines.empty()) {
    message::SendInfo(out, "You are not using anything.");
    return;
  }
  std::sort(lines.begin(), lines.end());
  message::Send(out, "You are using:");
  for (const line& l : lines) message::Send(out, "  ", l.slots, " - ", l.use, " ", l.item);
  message::SendInfo(s.msg.Observer, "You see ", attr::FindName(*s.actor).NameText("Someone"),
                    " check over their gear.");
  s.ok = true;
}

}  // namespace cmd::handlers
