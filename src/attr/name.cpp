#include "attr/name.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "attr/thing.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {
namespace {

struct Article {
  std::string_view indefinite;
  std::string_view definite;
};

// Only these exact spellings are made definite: "aN" or "sOME" are more likely part of a
// name than an article.
constexpr std::array<Article, 8> repl{{
    {"a", "the"},
    {"A", "The"},
    {"an", "the"},
    {"An", "The"},
    {"AN", "THE"},
    {"some", "the"},
    {"Some", "The"},
    {"SOME", "THE"},
}};

}  // namespace

Name& Name::Absent() {
  static Name* const absent = new Name(AbsentTag{});
  return *absent;
}

Name::Name(std::string_view name) : Kind(false), name_(name) {}

Name::Name(internal::SharedText name) : Kind(false), name_(std::move(name)) {}

Name::Name(AbsentTag) : Kind(true) {}

std::string Name::NameText(std::string_view preset) const {
  return std::string(name_.Empty() ? preset : name_.View());
}

std::string Name::TheName(std::string_view preset) const {
  const std::string_view name = name_.Empty() ? preset : name_.View();
  // Every article starts with one of these; most names are answered here.
  if (name.empty() || std::string_view("ASas").find(name.front()) == std::string_view::npos) {
    return std::string(name);
  }
  for (const Article& article : repl) {
    const std::size_t n = article.indefinite.size();
    if (name.size() > n && name[n] == ' ' && name.substr(0, n) == article.indefinite) {
      std::string definite(article.definite);
      definite.append(name.substr(n));
      return definite;
    }
  }
  return std::string(name);
}

has::AttributePtr Name::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Name>(internal::SharedText(name_));
}

text::tree::Node* Name::Dump(text::tree::Node* node) const {
  return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), text::Quote(name_.View()));
}

has::MarshaledField Name::Marshal() const {
  if (!Found()) return {};
  return {"name", std::string(text::TrimSpace(name_.View()))};
}

has::AttributePtr Name::Unmarshal(std::string_view data) const {
  return std::make_shared<Name>(text::TrimSpace(data));
}

std::shared_ptr<Name> NewName(std::string name) {
  return std::make_shared<Name>(std::string_view(name));
}

has::Name& FindName(const Thing& thing) {
  return thing.FindAttr<has::Name>(Name::Absent());
}

}  // namespace attr
