#pragma once
// state: one command on its way through the engine: who does it, what was typed, which
// inventories it holds locked, and the messages it has collected.
//
// A command runs in rounds. Each round takes the locks of `locks` in ascending LockID order,
// checks that the actor is still where the last round found it, runs the handler and, when
// the handler asked for no further lock, delivers the messages before letting the locks go.
// A handler that needs one more inventory calls AddLock and returns at once; the engine then
// lets every lock go and runs the whole command again with the larger set. Handlers therefore
// change the world and write messages only once every CanLock they need has said yes.
//
// Ownership: the state holds owning references to everything it keeps between rounds (the
// actor, the participant, `where` and every inventory of `locks`), so that a Thing moved or
// freed by another command meanwhile is found moved or gone on the next round, never
// dangling. It finds the locks it needs by a walk that holds each Thing and inventory it
// passes (attr::OutermostRef), since the first round holds no lock at all.
//
// Thread-safety: a state belongs to the one task running its command and is never shared. The
// world it reads and changes is guarded by the inventory locks of `locks`, which a round holds
// from its start to its end (attr::HeldLocks); a handler reads or changes an inventory only
// after CanLock has said yes for it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/thing.h"
#include "has/inventory.h"
#include "message/msg.h"

namespace cmd {

class state {
 public:
  explicit state(attr::ThingPtr actor);
  state(const state&) = delete;
  state& operator=(const state&) = delete;

  // Whether `i` may be read or changed in this round: true for null, or when the outermost
  // inventory of `i` is already locked.
  bool CanLock(has::Inventory* i) const;
  // Asks for the lock of `i`'s outermost inventory, keeping `locks` sorted by LockID. Does
  // nothing for null, for an absent inventory or for one already covered. The handler must
  // return at once afterwards, without writing or changing anything.
  void AddLock(has::Inventory* i);

  // Records that the actor now stands in `to` (an inventory this round holds locked): `where`
  // and the observer buffer follow it. Every handler that moves the actor calls it.
  void MovedTo(has::Inventory& to);

  // What work done after the locks tells the actor: a message in one of the colours of
  // message/buffer.h.
  struct Report {
    std::string_view color;
    std::string text;
  };
  // Leaves `work` for after this command's locks are let go, for what must not hold the world
  // still meanwhile (writing a player file to disk). The round that asked for it delivers the
  // other messages as usual; then the locks go, the work runs, its report goes among the
  // actor's messages where this call stood, and only then does the actor get them (an actor
  // without a buffer gets no report). Work asked for in a round that ends by asking for
  // another lock is dropped with the round. Works of different commands may run side by side.
  void AfterLocks(std::function<Report()> work);

  // Runs `line` as a command within this one: same actor, locks and messages. The flags say
  // whose buffers may receive its messages; a buffer that is already silent stays silent.
  // Afterwards `ok` is the nested command's; if `locks` has grown, the handler returns at
  // once. An empty line runs the empty command.
  void script(bool toActor, bool toParticipant, bool toObservers, std::string_view line);
  // The same with the pieces joined by single spaces.
  template <typename... S>
  void script(bool toActor, bool toParticipant, bool toObservers, const S&... pieces) {
    script(toActor, toParticipant, toObservers,
           std::string_view(join({std::string_view(pieces)...})));
  }
  template <typename... S>
  void scriptAll(const S&... pieces) {
    script(true, true, true, pieces...);
  }
  template <typename... S>
  void scriptNone(const S&... pieces) {
    script(false, false, false, pieces...);
  }
  // Runs the pieces as a nested command of the participant, its buffer taking the actor's
  // place, with every buffer audible; nothing without a participant.
  template <typename... S>
  void asParticipant(const S&... pieces) {
    asParticipantLine(join({std::string_view(pieces)...}));
  }

  // The engine's own steps. tokenizeInput fills input, cmd and words from a line; sync runs
  // one round and answers whether the command is done; messenger delivers the messages.
  void tokenizeInput(std::string_view line);
  bool sync();
  void messenger();

  // The command's fields. Guarded by the locks the state holds where they name world state.
  attr::ThingPtr actor;
  // The inventory the actor is in, as the last round found it; null for an actor in none (a
  // location running a scripted command). A location's own inventory is in `locks` instead.
  has::InventoryPtr where;
  attr::ThingPtr participant;
  std::vector<std::string> input;  // the fields after the first, as typed
  std::string cmd;                 // the command word, upper-cased
  std::vector<std::string> words;  // after the command word, stop words left out, upper-cased
  bool ok = false;
  bool scripting = false;
  std::vector<has::InventoryPtr> locks;  // outermost inventories, ascending LockID
  message::Msg msg;

 private:
  static std::string join(std::initializer_list<std::string_view> pieces);
  void asParticipantLine(std::string_view line);
  // Whether `i` is one of `locks` (by identity).
  bool holds(const has::Inventory* i) const;
  // Puts the outermost inventory `o` into `locks` in LockID order, unless it is there.
  void insertLock(has::InventoryPtr o);
  // Starts the lock list afresh with `o` alone (none for null).
  void resetLocks(has::InventoryPtr o);

  // One round with its locks held; true when the command is done.
  bool roundLocked();
  // Runs the work left for after the locks and delivers the messages it held back.
  void finishAfterLocks();
  bool heldBack(const message::Buffer* buffer) const;

  struct pendingWork {
    message::BufferPtr buffer;  // the actor's buffer when it was asked for
    message::Buffer::Mark mark;
    std::function<Report()> work;
  };
  std::vector<pendingWork> afterLocks_;

  // Inventories that left `locks` when the actor moved: kept alive until the command ends, so
  // that the observer buffers still filed under their addresses never meet a new inventory
  // made at the same address.
  std::vector<has::InventoryPtr> retired_;
};

}  // namespace cmd
