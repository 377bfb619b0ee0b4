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
  for (const has::VetoPtr& veto : vetoes) {
    if (veto == nullptr) continue;
    vetoes_.insert_or_assign(veto->Command(), veto);
  }
}

has::VetoPtr Vetoes::Check(const Thing&, std::span<const std::string_view> cmds) const {
  // The absent object is shared by every lookup: its mutex would be one hot cache line.
  if (!Found()) return nullptr;
  const threads::ReaderLock lock(mu_);
  for (std::string_view cmd : cmds) {
    if (auto it = vetoes_.find(cmd); it != vetoes_.end()) return it->second;
  }
  return nullptr;
}

has::AttributePtr Vetoes::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  std::vector<has::VetoPtr> copies;
  {
    const threads::ReaderLock lock(mu_);
    copies.reserve(vetoes_.size());
    for (const auto& [cmd, veto] : vetoes_) copies.push_back(NewVeto(cmd, veto->Message()));
  }
  return std::make_shared<Vetoes>(copies);
}

text::tree::Node* Vetoes::Dump(text::tree::Node* node) const {
  if (!Found()) return node->Append("{} {} - vetoes: {}", fmt::ptr(this), TypeName(), 0);
  const threads::ReaderLock lock(mu_);
  text::tree::Node* line =
      node->Append("{} {} - vetoes: {}", fmt::ptr(this), TypeName(), vetoes_.size());
  if (vetoes_.empty()) return line;
  text::tree::Node* branch = line->Branch();
  for (const auto& [cmd, veto] : vetoes_) veto->Dump(branch);
  return line;
}

void Vetoes::Free() {
  if (!Found()) return;
  {
    const threads::MutexLock lock(mu_);
    vetoes_.clear();
  }
  Attribute::Free();
}

has::MarshaledField Vetoes::Marshal() const {
  if (!Found()) return {};
  std::map<std::string, std::string> entries;
  {
    const threads::ReaderLock lock(mu_);
    for (const auto& [cmd, veto] : vetoes_) entries.emplace(cmd, veto->Message());
  }
  const char* name = entries.size() > 1 ? "vetoes" : "veto";
  return {name, recordjar::encode::KeyedStringList(entries, recordjar::encode::arrow)};
}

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
