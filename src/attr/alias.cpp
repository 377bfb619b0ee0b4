#include "attr/alias.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {
namespace {

constexpr std::string_view uidPrefix = "#UID-";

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

Alias::Alias(AbsentTag) : Kind(true) {}

Alias::Alias(Set aliases, Set qualifiers)
    : Kind(false), qualifiers_(std::move(qualifiers)), aliases_(std::move(aliases)) {}

Alias::Alias(const std::vector<std::string>& words) : Kind(false) {
  for (const std::string& word : words) {
    if (word.empty() || word == "+") continue;
    if (!word.starts_with('+')) {
      aliases_.insert(text::Upper(word));
      continue;
    }
    std::string qualifier = text::Upper(std::string_view(word).substr(1));
    const std::size_t colon = qualifier.find(':');
    if (colon != std::string::npos && qualifier.find(':', colon + 1) == std::string::npos) {
      // "+RED:" binds to nothing: an empty alias would match an empty word.
      std::string alias = qualifier.substr(colon + 1);
      if (!alias.empty()) aliases_.insert(std::move(alias));
    }
    qualifiers_.insert(std::move(qualifier));
  }
}

bool Alias::HasAlias(std::string_view alias) const {
  // The absent object is shared by every lookup: its mutex would be one hot cache line.
  if (!Found()) return false;
  const threads::ReaderLock lock(mu_);
  return aliases_.contains(alias);
}

bool Alias::HasQualifier(std::string_view qualifier) const {
  return qualifiers_.contains(qualifier);
}

bool Alias::HasQualifierForAlias(std::string_view alias, std::string_view qualifier) const {
  if (qualifiers_.empty()) return false;
  std::string bound;
  bound.reserve(qualifier.size() + 1 + alias.size());
  bound.append(qualifier).append(":").append(alias);
  return qualifiers_.contains(bound);
}

std::vector<std::string> Alias::Aliases() const {
  if (!Found()) return {};
  const threads::ReaderLock lock(mu_);
  return {aliases_.begin(), aliases_.end()};
}

std::vector<std::string> Alias::Qualifiers() const {
  return {qualifiers_.begin(), qualifiers_.end()};
}

has::AttributePtr Alias::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  Set aliases;
  {
    const threads::ReaderLock lock(mu_);
    aliases = aliases_;
  }
  // Already upper-cased and split: the sets are taken over as they are.
  return std::shared_ptr<Alias>(new Alias(std::move(aliases), qualifiers_));
}

text::tree::Node* Alias::Dump(text::tree::Node* node) const {
  const threads::ReaderLock lock(mu_);
  return node->Append("{} {} - aliases: {} [{}], qualifiers: {} [{}]", fmt::ptr(this), TypeName(),
                      aliases_.size(), quoteAll(aliases_), qualifiers_.size(),
                      quoteAll(qualifiers_));
}

has::MarshaledField Alias::Marshal() const {
  if (!Found()) return {};
  std::vector<std::string> words;
  for (const std::string& q : qualifiers_) words.push_back("+" + q);
  {
    const threads::ReaderLock lock(mu_);
    words.reserve(words.size() + aliases_.size());
    for (const std::string& a : aliases_) {
      if (a != uidAlias_) words.push_back(a);
    }
  }
  return {words.size() > 1 ? "aliases" : "alias", recordjar::encode::KeywordList(words)};
}

void Alias::SetParent(Thing* parent) {
  if (!Found()) return;  // the absent object belongs to no Thing
  std::string uid = parent == nullptr ? std::string() : parent->UID();
  {
    const threads::MutexLock lock(mu_);
    // Any UID alias, not only the last one added: a copy or a saved file may carry the UID
    // of the Thing it came from, which must not name this one.
    aliases_.erase_if([](const std::string& a) { return a.starts_with(uidPrefix); });
    if (!uid.empty()) aliases_.insert(uid);
    uidAlias_ = std::move(uid);
  }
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
