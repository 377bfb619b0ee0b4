#include "cmd/state.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/player.h"
#include "cmd/handler.h"
#include "cmd/internal/stopwords.h"
#include "has/exits.h"
#include "has/locate.h"
#include "text/unicode.h"

namespace cmd {

namespace {

// The inventory `actor` stands in, held; null when it is in none or it has gone meanwhile.
has::InventoryPtr whereIs(const attr::Thing& actor) {
  const std::shared_ptr<has::Locate> locate = actor.FindAttrRef<has::Locate>();
  if (locate == nullptr) return nullptr;
  has::InventoryPtr where = locate->WhereRef();
  // An absent inventory has no lock to take; treat it as none rather than ask for it forever.
  if (where != nullptr && !where->Found()) return nullptr;
  return where;
}

}  // namespace

state::state(attr::ThingPtr actorThing) : actor(std::move(actorThing)) {
  locks.reserve(2);
}

bool state::CanLock(has::Inventory* i) const {
  if (i == nullptr) return true;
  return holds(attr::OutermostRef(i->Share()).inventory.get());
}

void state::AddLock(has::Inventory* i) {
  if (i == nullptr || !i->Found()) return;
  insertLock(attr::OutermostRef(i->Share()).inventory);
}

void state::MovedTo(has::Inventory& to) {
  where = to.Share();
  msg.Observer = msg.Observers.Find(&to);
}

bool state::holds(const has::Inventory* i) const {
  return std::any_of(locks.begin(), locks.end(),
                     [i](const has::InventoryPtr& l) { return l.get() == i; });
}

void state::insertLock(has::InventoryPtr o) {
  if (holds(o.get())) return;
  const std::uint64_t id = o->LockID();
  auto at = std::find_if(locks.begin(), locks.end(),
                         [id](const has::InventoryPtr& l) { return l->LockID() > id; });
  locks.insert(at, std::move(o));
}

void state::resetLocks(has::InventoryPtr o) {
  retired_.insert(retired_.end(), std::make_move_iterator(locks.begin()),
                  std::make_move_iterator(locks.end()));
  locks.clear();
  if (o != nullptr) locks.push_back(std::move(o));
}

void state::tokenizeInput(std::string_view line) {
  const std::vector<std::string_view> fields = text::Fields(line);
  if (fields.empty()) {
    input.clear();
    return;
  }
  std::vector<std::string> kept = internal::RemoveStopWords(fields);
  if (kept.empty()) {
    input.assign(fields.begin(), fields.end());
    cmd = "Eh?";
    words.clear();
    return;
  }
  for (std::string& word : kept) {
    if (!text::IsAscii(word)) {
      word = text::Upper(word);
      continue;
    }
    for (char& c : word) c = text::AsciiUpper(c);
  }
  cmd = std::move(kept.front());
  words.assign(std::make_move_iterator(kept.begin() + 1), std::make_move_iterator(kept.end()));
  input.assign(fields.begin() + 1, fields.end());
}

bool state::sync() {
  bool done = false;
  {
    const attr::HeldLocks held(locks);
    done = roundLocked();
  }
  if (done && !afterLocks_.empty()) finishAfterLocks();
  return done;
}

bool state::roundLocked() {
  has::InventoryPtr now = whereIs(*actor);
  // A location acts in its own inventory, which is locked like any other actor's location,
  // so that no handler of a scripted command can read it unlocked.
  const bool location = actor->HasAttr<has::Exits>();
  has::InventoryPtr covering = now;
  if (covering == nullptr && location) {
    if (auto own = actor->FindAttrRef<has::Inventory>(); own != nullptr && own->Found()) {
      covering = std::move(own);
    }
  }
  attr::OuterInventory outer = attr::OutermostRef(std::move(covering));
  // Inside something that is in no location, the actor is out of the world: taken out and
  // about to be freed, or not placed yet. Whoever took it out holds it alone; it does nothing.
  if (outer.inventory != nullptr && !outer.location) return true;
  if (now != where || (outer.inventory != nullptr && !holds(outer.inventory.get()))) {
    where = std::move(now);
    resetLocks(std::move(outer.inventory));
    return false;
  }
  if (where == nullptr && !location) return true;

  msg.Allocate(where.get(), locks);
  const std::size_t before = locks.size();
  dispatchHandler(*this);
  if (locks.size() != before) {
    afterLocks_.clear();
    return false;
  }
  messenger();
  return true;
}

void state::AfterLocks(std::function<Report()> work) {
  // Without a buffer of the actor's the work still runs; its report has nowhere to go.
  const message::Buffer::Mark here =
      msg.Actor == nullptr ? message::Buffer::Mark{} : msg.Actor->Here();
  afterLocks_.push_back({msg.Actor, here, std::move(work)});
}

bool state::heldBack(const message::Buffer* buffer) const {
  return buffer != nullptr &&
         std::any_of(afterLocks_.begin(), afterLocks_.end(),
                     [buffer](const pendingWork& p) { return p.buffer.get() == buffer; });
}

void state::finishAfterLocks() {
  struct finish {
    state& s;
    ~finish() {
      s.afterLocks_.clear();
      s.msg.Deallocate();
    }
  } const done{*this};
  std::vector<Report> reports;
  reports.reserve(afterLocks_.size());
  for (pendingWork& p : afterLocks_) reports.push_back(p.work());
  // From the last mark back, so that each earlier mark still points where it was taken.
  for (std::size_t i = afterLocks_.size(); i > 0; --i) {
    const pendingWork& p = afterLocks_[i - 1];
    if (p.buffer != nullptr) p.buffer->SendAt(p.mark, reports[i - 1].color, reports[i - 1].text);
  }
  // The locks are gone: each recipient's Player is held while it is written to.
  const auto deliver = [this](const attr::ThingPtr& to, message::Buffer* buffer, bool always) {
    if (to == nullptr || buffer == nullptr || !heldBack(buffer)) return;
    if (!always && buffer->Len() == 0) return;
    if (const auto player = to->FindAttrRef<has::Player>()) buffer->Deliver(*player);
  };
  deliver(actor, msg.Actor.get(), true);
  deliver(participant, msg.Participant.get(), false);
}

void state::messenger() {
  if (actor != nullptr && !heldBack(msg.Actor.get())) {
    if (has::Player& player = attr::FindPlayer(*actor); player.Found()) {
      message::Deliver(msg.Actor.get(), player);
    }
  }
  if (participant != nullptr && message::Len(msg.Participant.get()) > 0 &&
      !heldBack(msg.Participant.get())) {
    if (has::Player& player = attr::FindPlayer(*participant); player.Found()) {
      message::Deliver(msg.Participant.get(), player);
    }
  }
  std::vector<has::Player*> audience;
  for (const auto& [inventory, buffer] : msg.Observers) {
    // Only a locked inventory may be read; one the actor has left since an earlier round
    // holds nothing to say, as handlers write only in the round that completes.
    if (buffer->Len() == 0 || !holds(inventory)) continue;
    audience.clear();
    for (const attr::ThingPtr& thing : inventory->Players()) {
      if (thing == actor || thing == participant) continue;
      if (has::Player& player = attr::FindPlayer(*thing); player.Found()) {
        audience.push_back(&player);
      }
    }
    buffer->DeliverTo(audience);
  }
  // Buffers held back for work after the locks go back with it.
  if (afterLocks_.empty()) msg.Deallocate();
}

void state::script(bool toActor, bool toParticipant, bool toObservers, std::string_view line) {
  // Silence only ever deepens: a command nested in a silent one stays silent, whatever it
  // asks for, so that a clean-up that reports to nobody cannot be overheard through the
  // commands it runs in turn.
  const bool actorWasSilent = message::Silent(msg.Actor.get(), true);
  message::Silent(msg.Actor.get(), actorWasSilent || !toActor);
  const bool participantWasSilent = message::Silent(msg.Participant.get(), true);
  message::Silent(msg.Participant.get(), participantWasSilent || !toParticipant);
  message::buffers::SilentResult observers;
  if (!toObservers) observers = msg.Observers.Silent(true);

  struct restore {
    state& s;
    std::vector<std::string> input;
    std::vector<std::string> words;
    std::string cmd;
    bool scripting;
    bool actorWasSilent;
    bool participantWasSilent;
    message::buffers::SilentResult& observers;

    ~restore() {
      message::Silent(s.msg.Actor.get(), actorWasSilent);
      message::Silent(s.msg.Participant.get(), participantWasSilent);
      observers.t.Silent(true);
      observers.f.Silent(false);
      s.input = std::move(input);
      s.words = std::move(words);
      s.cmd = std::move(cmd);
      s.scripting = scripting;
    }
  } const saved{*this,     std::move(input), std::move(words),     std::move(cmd),
                scripting, actorWasSilent,   participantWasSilent, observers};

  // A blank nested line is the empty command, not the enclosing one run again.
  input.clear();
  words.clear();
  cmd.clear();
  tokenizeInput(line);
  ok = false;
  scripting = true;
  dispatchHandler(*this);
}

void state::asParticipantLine(std::string_view line) {
  if (participant == nullptr) return;
  std::swap(actor, participant);
  std::swap(msg.Actor, msg.Participant);
  struct swapBack {
    state& s;
    ~swapBack() {
      std::swap(s.actor, s.participant);
      std::swap(s.msg.Actor, s.msg.Participant);
    }
  } const back{*this};
  script(true, true, true, line);
}

std::string state::join(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (const std::string_view piece : pieces) {
    if (!line.empty()) line += ' ';
    line += piece;
  }
  return line;
}

}  // namespace cmd
