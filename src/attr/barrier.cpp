/*
 * Stops an actor from moving one way, judged by what the actor is called. Construction upper-cases
 * the allow and deny words into two sets, Check compares the actor's aliases with them and answers
 * with a veto or nullptr, and Marshal and Unmarshal carry the direction and words to and from a
 * record field. The sets do not change after construction, so Copy and Unmarshal build a new
 * Barrier.
 */
#include "attr/barrier.h"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "attr/alias.h"
#include "attr/exits.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {
namespace {

// Dump asks for quoted words, Marshal for bare ones with a comma between, which is where
// splitWords cuts. Testing `out` for the separator works because the constructor lets no empty
// word into the sets.
template <typename Strings>
std::string join(const Strings& strings, std::string_view separator, bool quote) {
  std::string out;
  for (const std::string& s : strings) {
    if (!out.empty()) out.append(separator);
    out.append(quote ? text::Quote(s) : s);
  }
  return out;
}

// The words of a comma-separated keyword, empty ones dropped.
std::vector<std::string> splitWords(std::string_view keyword) {
  std::vector<std::string> words;
  while (!keyword.empty()) {
    // With no comma left, `comma` is npos, so substr takes the whole rest and the loop ends below.
    // "ELF,,ORC," gives ELF and ORC: the gap is an empty word, and the last comma leaves an empty
    // keyword.
    const std::size_t comma = keyword.find(',');
    const std::string_view word = keyword.substr(0, comma);
    if (!word.empty()) words.emplace_back(word);
    if (comma == std::string_view::npos) break;
    keyword.remove_prefix(comma + 1);
  }
  return words;
}

}  // namespace

Barrier& Barrier::Absent() {
  static Barrier* const absent = new Barrier(AbsentTag{});
  return *absent;
}

Barrier::Barrier(AbsentTag) : Kind(true) {}

Barrier::Barrier(Direction direction, const std::vector<std::string>& allow,
                 const std::vector<std::string>& deny)
    : Kind(false), direction_(direction) {
  for (const std::string& word : allow) {
    if (!word.empty()) allow_.insert(text::Upper(word));
  }
  for (const std::string& word : deny) {
    if (!word.empty()) deny_.insert(text::Upper(word));
  }
}

has::VetoPtr Barrier::Check(const Thing& actor, std::span<const std::string_view> cmds) const {
  // Without a deny word no veto is possible, so the actor's aliases need not be gathered.
  if (!Found() || cmds.empty() || deny_.empty()) return nullptr;
  const has::DirectionResult going = attr::NormalizeDirection(cmds.front());
  if (!going.ok() || going.direction != direction_) return nullptr;
  const has::Alias& alias = FindAlias(actor);
  if (!alias.Found()) return nullptr;
  bool denied = false;
  // Aliases includes the actor's UID, so either set can single out one Thing. A denied word is
  // only noted, since a later alias may be allowed: with allow GUARD and deny ELF, an actor called
  // both passes, though ELF is met first.
  for (const std::string& word : alias.Aliases()) {
    // One allowed alias is enough, whatever else the actor is called.
    if (allow_.contains(word)) return nullptr;
    denied = denied || deny_.contains(word);
  }
  if (!denied) return nullptr;
  std::string blocker = "something";
  // A barrier on a location itself has no one to name.
  if (const Thing* owner = Parent(); owner != nullptr && !FindExits(*owner).Found()) {
    blocker = FindName(*owner).NameText("something");
  }
  return NewVeto(cmds.front(), fmt::format("You cannot go {}, {} is blocking your way.",
                                           attr::ToName(direction_), blocker));
}

has::AttributePtr Barrier::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  // The words pass through the constructor again unchanged, being upper-case and not empty
  // already. The copy has sets of its own.
  return std::make_shared<Barrier>(direction_, Allowed(), Denied());
}

text::tree::Node* Barrier::Dump(text::tree::Node* node) const {
  return node->Append("{} {} - exit: {}, allow: {} [{}], deny: {} [{}]", fmt::ptr(this), TypeName(),
                      text::Quote(attr::ToName(direction_)), allow_.size(),
                      join(allow_, ", ", true), deny_.size(), join(deny_, ", ", true));
}

has::MarshaledField Barrier::Marshal() const {
  if (!Found()) return {};
  const std::map<std::string, std::string> pairs{
      {"exit", std::string(attr::ToName(direction_))},
      {"allow", join(allow_, ",", false)},
      {"deny", join(deny_, ",", false)},
  };
  return {"barrier", recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
}

// Reads no state of this object, so the absent Barrier can serve as the prototype.
has::AttributePtr Barrier::Unmarshal(std::string_view data) const {
  Direction direction = North;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  // The decoder gives keys and values as keywords: upper-cased, without white space.
  for (const auto& [key, value] : recordjar::decode::PairList(data)) {
    if (key == "EXIT") {
      if (const has::DirectionResult d = attr::NormalizeDirection(value); d.ok()) {
        direction = d.direction;
      }
      continue;
    }
    if (key == "ALLOW") {
      allow = splitWords(value);
      continue;
    }
    if (key == "DENY") {
      deny = splitWords(value);
      continue;
    }
    logging::Printf("Barrier.unmarshal unknown attribute: {}: {}", text::Quote(key),
                    text::Quote(value));
  }
  return std::make_shared<Barrier>(direction, allow, deny);
}

std::shared_ptr<Barrier> NewBarrier(Direction direction, const std::vector<std::string>& allow,
                                    const std::vector<std::string>& deny) {
  return std::make_shared<Barrier>(direction, allow, deny);
}

has::Barrier& FindBarrier(const Thing& thing) {
  return thing.FindAttr<has::Barrier>(Barrier::Absent());
}

}  // namespace attr
