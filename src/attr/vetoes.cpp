/*
 * Answers whether a Thing objects to a command, from a map of command words to vetoes that is
 * built once and then never changed. Copies share that map through a shared_ptr, and the one later
 * change to the pointer is Free setting it to null. The readers here therefore lock `mu_` shared
 * and accept a null map, while Free locks it exclusively. CheckAllVetoes puts the same question to
 * each checker of a Thing until one objects.
 */
#include "attr/vetoes.h"

#include <fmt/format.h>

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {

Veto::Veto(std::string_view cmd, std::string msg) : cmd_(text::Upper(cmd)), msg_(std::move(msg)) {}

text::tree::Node* Veto::Dump(text::tree::Node* node) const {
  return node->Append("{} {} - cmd: {}, msg: {}", fmt::ptr(this), TypeName(), text::Quote(cmd_),
                      text::Quote(msg_));
}

has::VetoPtr NewVeto(std::string_view cmd, std::string msg) {
  return std::make_shared<const Veto>(cmd, std::move(msg));
}

Vetoes& Vetoes::Absent() {
  static Vetoes* const absent = new Vetoes(AbsentTag{});
  return *absent;
}

Vetoes::Vetoes(AbsentTag) : Kind(true) {}

Vetoes::Vetoes(const std::vector<has::VetoPtr>& vetoes) : Kind(false) {
  auto map = std::make_shared<Map>();
  for (const has::VetoPtr& veto : vetoes) {
    if (veto == nullptr) continue;
    // The key is the veto's own Command(), so vetoes made for "get" and then "GET" both land under
    // "GET" and the second message stays.
    map->insert_or_assign(veto->Command(), veto);
  }
  vetoes_ = std::move(map);
}

Vetoes::Vetoes(std::shared_ptr<const Map> vetoes) : Kind(false), vetoes_(std::move(vetoes)) {}

bool Vetoes::SharesVetoes(const Vetoes& other) const {
  std::shared_ptr<const Map> theirs;
  {
    // The two locks are taken one after the other, never nested, so a.SharesVetoes(b) racing
    // b.SharesVetoes(a) cannot deadlock, and comparing an object with itself does not lock its
    // mutex twice.
    const threads::ReaderLock lock(other.mu_);
    theirs = other.vetoes_;
  }
  const threads::ReaderLock lock(mu_);
  // Two freed Vetoes both hold null, which does not count as sharing.
  return vetoes_ != nullptr && vetoes_ == theirs;
}

has::VetoPtr Vetoes::Check(const Thing&, std::span<const std::string_view> cmds) const {
  // The absent object is shared by every lookup: its mutex would be one hot cache line.
  if (!Found()) return nullptr;
  const threads::ReaderLock lock(mu_);
  if (vetoes_ == nullptr) return nullptr;
  // The order of `cmds` decides, not that of the map: with vetoes for DROP and GET, asking {"GET",
  // "DROP"} answers with GET's. The match is exact, so "get" misses a veto filed under "GET".
  for (std::string_view cmd : cmds) {
    if (auto it = vetoes_->find(cmd); it != vetoes_->end()) return it->second;
  }
  return nullptr;
}

has::AttributePtr Vetoes::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  std::shared_ptr<const Map> shared;
  {
    const threads::ReaderLock lock(mu_);
    shared = vetoes_;
  }
  // A copy of a freed Vetoes has none, as its source.
  if (shared == nullptr) return std::make_shared<Vetoes>(std::vector<has::VetoPtr>{});
  return std::make_shared<Vetoes>(std::move(shared));
}

text::tree::Node* Vetoes::Dump(text::tree::Node* node) const {
  if (!Found()) return node->Append("{} {} - vetoes: {}", fmt::ptr(this), TypeName(), 0);
  // Held until the last veto is dumped, so a concurrent Free cannot drop the map during the loop.
  const threads::ReaderLock lock(mu_);
  const std::size_t count = vetoes_ == nullptr ? 0 : vetoes_->size();
  text::tree::Node* line = node->Append("{} {} - vetoes: {}", fmt::ptr(this), TypeName(), count);
  if (count == 0) return line;
  text::tree::Node* branch = line->Branch();
  for (const auto& [cmd, veto] : *vetoes_) veto->Dump(branch);
  return line;
}

void Vetoes::Free() {
  if (!Found()) return;
  std::shared_ptr<const Map> dropped;  // let go of after the lock: it may be the last holder
  {
    const threads::MutexLock lock(mu_);
    dropped = std::move(vetoes_);
    vetoes_ = nullptr;
  }
  Attribute::Free();
}

has::MarshaledField Vetoes::Marshal() const {
  if (!Found()) return {};
  // The messages are copied out under the lock, and the encoding then runs without it.
  std::map<std::string, std::string> entries;
  {
    const threads::ReaderLock lock(mu_);
    if (vetoes_ != nullptr) {
      for (const auto& [cmd, veto] : *vetoes_) entries.emplace(cmd, veto->Message());
    }
  }
  const char* name = entries.size() > 1 ? "vetoes" : "veto";
  return {name, recordjar::encode::KeyedStringList(entries, recordjar::encode::arrow)};
}

// Uses nothing of this object, so it works when called on the absent prototype.
has::AttributePtr Vetoes::Unmarshal(std::string_view data) const {
  std::vector<has::VetoPtr> vetoes;
  for (auto& [cmd, msg] : recordjar::decode::KeyedStringList(data)) {
    if (cmd.empty() || msg.empty()) continue;
    vetoes.push_back(NewVeto(cmd, std::move(msg)));
  }
  return std::make_shared<Vetoes>(vetoes);
}

std::shared_ptr<Vetoes> NewVetoes(const std::vector<has::VetoPtr>& vetoes) {
  return std::make_shared<Vetoes>(vetoes);
}

has::Vetoes& FindVetoes(const Thing& thing) {
  // The absent object stands in when there is no checker, so callers can use the result without a
  // test.
  return thing.FindAttr<has::Vetoes>(Vetoes::Absent());
}

std::vector<has::Vetoes*> FindAllVetoes(const Thing& thing) {
  return thing.FindAttrs<has::Vetoes>();
}

has::VetoPtr CheckAllVetoes(const Thing& thing, const Thing& actor,
                            std::span<const std::string_view> cmds) {
  for (has::Vetoes* vetoes : FindAllVetoes(thing)) {
    if (has::VetoPtr veto = vetoes->Check(actor, cmds)) return veto;
  }
  return nullptr;
}

}  // namespace attr
