#include "cmd/state.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/player.h"
#include "cmd/handler.h"
#include "cmd/internal/stopwords.h"
#include "text/unicode.h"

namespace cmd {

namespace {

// The locks of one round, taken in the order given (ascending LockID) and let go in reverse
// when the round ends, however it ends. It keeps its own copy of the list: the handler may
// insert into `locks` while the round runs.
class heldLocks {
 public:
  explicit heldLocks(std::span<has::Inventory* const> locks) : count_(locks.size()) {
    if (count_ > fixed_.size()) more_.assign(locks.begin(), locks.end());
    has::Inventory** held = data();
    for (std::size_t i = 0; i < count_; ++i) {
      held[i] = locks[i];
      held[i]->Lock();
    }
  }
  ~heldLocks() {
    has::Inventory** held = data();
    for (std::size_t i = count_; i > 0; --i) held[i - 1]->Unlock();
  }
  heldLocks(const heldLocks&) = delete;
  heldLocks& operator=(const heldLocks&) = delete;

 private:
  has::Inventory** data() { return count_ > fixed_.size() ? more_.data() : fixed_.data(); }

  std::size_t count_;
  std::array<has::Inventory*, 4> fixed_{};
  std::vector<has::Inventory*> more_;
};

// What keeps `i` alive while a state may still lock it; null for an inventory that lives as
// long as the process (the absent one, a stand-in of a test).
std::shared_ptr<const void> ownerOf(has::Inventory& i) {
  auto* inventory = dynamic_cast<attr::Inventory*>(&i);
  if (inventory == nullptr) return nullptr;
  return inventory->weak_from_this().lock();
}

}  // namespace

state::state(attr::ThingPtr actorThing) : actor(std::move(actorThing)) {
  locks.reserve(2);
}

bool state::CanLock(has::Inventory* i) const {
  if (i == nullptr) return true;
  return holds(&i->Outermost());
}

void state::AddLock(has::Inventory* i) {
  if (i == nullptr || !i->Found()) return;
  has::Inventory* o = &i->Outermost();
  if (holds(o)) return;
  const std::uint64_t id = o->LockID();
  auto at = std::find_if(locks.begin(), locks.end(),
                         [id](const has::Inventory* l) { return l->LockID() > id; });
  locks.insert(at, o);
  if (auto owner = ownerOf(*o)) keepAlive_.push_back(std::move(owner));
}

bool state::holds(const has::Inventory* i) const {
  return std::find(locks.begin(), locks.end(), i) != locks.end();
}

void state::clearLocks() {
  locks.clear();
  keepAlive_.clear();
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
    for (char& c : word) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  cmd = std::move(kept.front());
  words.assign(std::make_move_iterator(kept.begin() + 1), std::make_move_iterator(kept.end()));
  input.assign(fields.begin() + 1, fields.end());
}

bool state::sync() {
  const heldLocks held(locks);

  has::Inventory* now = attr::FindLocate(*actor).Where();
  // An absent inventory has no lock to take; treat it as none rather than ask for it forever.
  if (now != nullptr && !now->Found()) now = nullptr;
  if (now != where || !CanLock(now)) {
    where = now;
    clearLocks();
    AddLock(now);
    return false;
  }
  if (where == nullptr && !attr::FindExits(*actor).Found()) return true;

  msg.Allocate(where, std::span<const has::Inventory* const>(locks.data(), locks.size()));
  const std::size_t before = locks.size();
  dispatchHandler(*this);
  if (locks.size() != before) return false;
  messenger();
  return true;
}

void state::messenger() {
  if (actor != nullptr) {
    if (has::Player& player = attr::FindPlayer(*actor); player.Found()) {
      message::Deliver(msg.Actor.get(), player);
    }
  }
  if (participant != nullptr && message::Len(msg.Participant.get()) > 0) {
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
  msg.Deallocate();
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
