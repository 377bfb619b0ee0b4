#include "attr/alias.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {
namespace {

constexpr std::string_view uidPrefix = "#UID-";

// The key of `word` as a UID: the counter value it names + 1, when it is written as NextUID
// writes one (upper-case base 36, no leading zero); 0 for any other word and for the last
// value, which has no key of its own.
std::uint64_t uidKey(std::string_view word) {
  if (!word.starts_with(uidPrefix)) return 0;
  const std::string_view digits = word.substr(uidPrefix.size());
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return 0;
  std::uint64_t n = 0;
  for (const char c : digits) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'A' && c <= 'Z') {
      digit = static_cast<std::uint64_t>(c - 'A') + 10;
    } else {
      return 0;
    }
    if (n > (UINT64_MAX - digit) / 36) return 0;
    n = n * 36 + digit;
  }
  return n == UINT64_MAX ? 0 : n + 1;
}

// `"A", "B"` for dump lines.
template <typename Strings>
std::string quoteAll(const Strings& strings) {
  std::string out;
  for (const std::string& s : strings) {
    if (!out.empty()) out += ", ";
    out += text::Quote(s);
  }
  return out;
}

}  // namespace

Alias& Alias::Absent() {
  static Alias* const absent = new Alias(AbsentTag{});
  return *absent;
}

Alias::Alias(AbsentTag) : Kind(true), sets_(internal::Shared<Sets>::Make()) {}

Alias::Alias(CopyKey, internal::Shared<Sets> sets) : Kind(false), sets_(std::move(sets)) {}

Alias::Alias(const std::vector<std::string>& words) : Kind(false), sets_(setsOf(words)) {}

internal::Shared<Alias::Sets> Alias::setsOf(const std::vector<std::string>& words) {
  Sets sets;
  auto addAlias = [&sets](std::string alias) {
    if (!alias.starts_with(uidPrefix)) sets.aliases.insert(std::move(alias));
  };
  for (const std::string& word : words) {
    if (word.empty() || word == "+") continue;
    if (!word.starts_with('+')) {
      addAlias(text::Upper(word));
      continue;
    }
    std::string qualifier = text::Upper(std::string_view(word).substr(1));
    const std::size_t colon = qualifier.find(':');
    if (colon != std::string::npos && qualifier.find(':', colon + 1) == std::string::npos) {
      // "+RED:" binds to nothing: an empty alias would match an empty word.
      std::string alias = qualifier.substr(colon + 1);
      if (!alias.empty()) addAlias(std::move(alias));
    }
    sets.qualifiers.insert(std::move(qualifier));
  }
  return internal::Shared<Sets>::Make(std::move(sets));
}

std::string Alias::parentUID() const {
  // Held while asked: the parent may be dropped meanwhile by another thread.
  const ThingPtr parent = SharedParent();
  return parent == nullptr ? std::string() : parent->UID();
}

bool Alias::HasAlias(std::string_view alias) const {
  // The absent object is shared by every lookup and belongs to no Thing: asking its parent
  // would take its lock, one hot cache line.
  if (!Found()) return false;
  // No "#UID-" word is in the set; only a word of that form can be the parent's UID.
  if (!alias.starts_with(uidPrefix)) return sets_->aliases.contains(alias);
  const std::uint64_t key = uidKey_.load(std::memory_order_acquire);
  if (key == 0 || key != uidKey(alias)) return false;
  // The parent may have lost its UID since (it became a template).
  const ThingPtr parent = SharedParent();
  return parent != nullptr && parent->UIDKey() == key;
}

bool Alias::HasQualifier(std::string_view qualifier) const {
  return sets_->qualifiers.contains(qualifier);
}

bool Alias::HasQualifierForAlias(std::string_view alias, std::string_view qualifier) const {
  if (sets_->qualifiers.empty()) return false;
  std::string bound;
  bound.reserve(qualifier.size() + 1 + alias.size());
  bound.append(qualifier).append(":").append(alias);
  return sets_->qualifiers.contains(bound);
}

std::vector<std::string> Alias::Aliases() const {
  if (!Found()) return {};
  std::vector<std::string> aliases(sets_->aliases.begin(), sets_->aliases.end());
  std::string uid = parentUID();
  if (uid.empty()) return aliases;
  const auto at = std::lower_bound(aliases.begin(), aliases.end(), uid);
  aliases.insert(at, std::move(uid));
  return aliases;
}

std::vector<std::string> Alias::Qualifiers() const {
  return {sets_->qualifiers.begin(), sets_->qualifiers.end()};
}

has::AttributePtr Alias::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Alias>(CopyKey{}, sets_);
}

text::tree::Node* Alias::Dump(text::tree::Node* node) const {
  const std::vector<std::string> aliases = Aliases();
  return node->Append("{} {} - aliases: {} [{}], qualifiers: {} [{}]", fmt::ptr(this), TypeName(),
                      aliases.size(), quoteAll(aliases), sets_->qualifiers.size(),
                      quoteAll(sets_->qualifiers));
}

has::MarshaledField Alias::Marshal() const {
  if (!Found()) return {};
  std::vector<std::string> words;
  words.reserve(sets_->qualifiers.size() + sets_->aliases.size());
  for (const std::string& q : sets_->qualifiers) words.push_back("+" + q);
  words.insert(words.end(), sets_->aliases.begin(), sets_->aliases.end());
  return {words.size() > 1 ? "aliases" : "alias", recordjar::encode::KeywordList(words)};
}

void Alias::SetParent(Thing* parent) {
  if (!Found()) return;  // the absent object belongs to no Thing
  uidKey_.store(parent == nullptr ? 0 : parent->UIDKey(), std::memory_order_release);
  Attribute::SetParent(parent);
}

has::AttributePtr Alias::Unmarshal(std::string_view data) const {
  return std::make_shared<Alias>(recordjar::decode::KeywordList(data));
}

std::shared_ptr<Alias> NewAlias(const std::vector<std::string>& words) {
  return std::make_shared<Alias>(words);
}

std::shared_ptr<Alias> NewAlias(std::initializer_list<std::string_view> words) {
  return std::make_shared<Alias>(std::vector<std::string>(words.begin(), words.end()));
}

has::Alias& FindAlias(const Thing& thing) {
  return thing.FindAttr<has::Alias>(Alias::Absent());
}

}  // namespace attr
