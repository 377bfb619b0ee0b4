/*
 * Moves the named items one by one into a container, telling the actor the outcome for each.
 * findContainer splits the words into the container and the rest, and MatchAll looks the rest up
 * among what is carried. Each item then passes its tests in a fixed order: it is found, is not the
 * container, is not vetoed, fits by nesting and is no longer in use. A refused item stays with the
 * actor and the loop goes on to the next, unless a lock was asked for.
 */
#include "cmd/handlers/put.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "attr/cleanup.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "cmd/handlers/container.h"
#include "cmd/handlers/refusals.h"
#include "cmd/handlers/remove.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

namespace {

constexpr containerTexts putTexts{
    .unknownAlone = {"You have no '", "' to put into anything."},
    .unknown = {"You see no '", "' to put things into."},
    .notEnoughAlone = {"You don't have that many '", "' to put into anything."},
    .notEnough = {"You don't see that many '", "' to put things into."},
    .severalAlone = "You go to put things into... something?",
    .several = "You can only put things into one container at a time.",
    .byTheName = false,
    .containerAlone = {"Did you want to put something into ", "?"},
    .notContainerAlone = {"What did you want to put ", " into?"},
    .notContainer = {"", " isn't something you can put things in."},
    .veto = "PUTIN",
};

// The level `t` is at, its location counting as 1, walking out no further than the limit.
std::size_t levelOf(const attr::Thing& t) {
  // A location is at level 1, a bag lying in it at 2, and a bag held by a player standing there at
  // 3. On a longer chain the loop ends with maxNesting + 1, which fits then refuses whatever the
  // item.
  std::size_t level = 1;
  for (const attr::Thing* at = &t; at != nullptr && level <= attr::maxNesting; ++level) {
    has::Inventory* where = attr::FindLocate(*at).Where();
    at = where == nullptr ? nullptr : where->Parent();
    if (at == nullptr) break;
  }
  return level;
}

// The levels `t` and everything inside it take, in play or not: 1 for a Thing holding nothing.
std::size_t heightOf(const attr::Thing& t, std::size_t limit) {
  // The limit stops the recursion on very deep nesting; a walk that reaches it returns more than
  // maxNesting from the top call, so fits says no. A box holding one empty ball gives 2.
  if (limit == 0) return 1;
  std::size_t inner = 0;
  const has::Inventory& inventory = attr::FindInventory(t);
  for (const auto& list : {inventory.Everything(), inventory.Disabled()}) {
    for (const attr::ThingPtr& inside : list) inner = std::max(inner, heightOf(*inside, limit - 1));
  }
  return 1 + inner;
}

// Whether `item` fits into `container` without nesting deeper than every walk through
// containers goes.
bool fits(const attr::Thing& item, const attr::Thing& container) {
  // The sum is the level the deepest Thing inside the item would end at: a box with a ball in it
  // (2) put into a bag a player carries (3) leaves the ball at level 5.
  return levelOf(container) + heightOf(item, attr::maxNesting) <= attr::maxNesting;
}

}  // namespace

void put::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to put something into something else...");
    return;
  }
  const namedContainer container = findContainer(s, putTexts);
  if (container.thing == nullptr) return;

  const has::Name& containerName = attr::FindName(*container.thing);
  const std::string name = containerName.NameText("something");
  has::Inventory& into = *container.inventory;
  const std::string display = containerName.TheName("something");
  const std::string actor = attr::FindName(*s.actor).TheName("someone");
  has::Inventory& carried = attr::FindInventory(*s.actor);
  // Matched once before anything moves, so the loop works from a fixed list while items leave
  // `carried`.
  std::vector<Result> results =
      MatchAll({.actor = s.actor.get(), .everyItem = true}, container.words, carried.Contents());
  // PUT ALL BAG puts everything else in: the bag itself is no item of ALL's. Only ALL alone can
  // leave nothing to put in.
  if (NamesEveryItem(container.words)) {
    std::erase_if(results, [&](const Result& r) { return r.Thing == container.thing; });
  }
  if (results.empty()) {
    message::SendBad(out, "You have nothing to put into ", display, ".");
    s.ok = true;
    return;
  }
  bool moved = false;
  for (const Result& r : results) {
    if (!r.Unknown.empty()) {
      message::SendBad(out, "You have no '", r.Unknown, "' to put into ", display, ".");
      continue;
    }
    if (!r.NotEnough.empty()) {
      message::SendBad(out, "You don't have that many '", r.NotEnough, "' to put into ", display,
                       ".");
      continue;
    }
    const std::string item = attr::FindName(*r).NameText("something");
    // ALL has already dropped the container from the results, so this catches one that was named
    // as an item.
    if (r.Thing == container.thing) {
      message::SendInfo(out, "It might be interesting to put ", item,
                        " inside itself, but probably paradoxical as well.");
      message::SendInfo(s.msg.Observer, text::TitleFirst(actor), " seems to be trying to turn ",
                        item, " into a paradox.");
      continue;
    }
    if (Vetoed(s, *r, "PUT")) continue;
    // Asked before StopUsing, so that an item which would nest too deep is refused while still in
    // use.
    if (!fits(*r, *container.thing)) {
      message::SendBad(out, text::TitleFirst(name), putTexts.notContainer.after);
      continue;
    }
    bool lockAsked = false;
    if (!StopUsing(s, *r, lockAsked)) {
      if (lockAsked) return;
      continue;
    }
    carried.Move(r.Thing, into);
    // Comes after the move, when the item already lies in a container that nobody carries.
    if (!into.Carried()) attr::FindCleanup(*r).Schedule();
    message::SendGood(out, "You put ", attr::FindName(*r).TheName("something"), " into ", display,
                      ".");
    moved = true;
  }
  // Observers get one line for the whole command, whether one item moved or three, and none when
  // nothing moved.
  if (moved) {
    message::SendInfo(s.msg.Observer, "You see ", actor, " put something into ", name, ".");
  }
  s.ok = true;
}

}  // namespace cmd::handlers
