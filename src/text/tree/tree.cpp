#include "text/tree/tree.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "text/unicode.h"

namespace text::tree {
namespace {

// Where a hard cut at `width` bytes may fall without splitting a UTF-8 character: the start
// of the character the width ends in, or the end of the first character when that alone is
// wider, so that every cut makes progress.
std::size_t cutAt(std::string_view text, std::size_t width) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t size = DecodeAt(text, pos).size;
    if (pos + size > width) return pos == 0 ? size : pos;
    pos += size;
  }
}

// Splits `text` into the line that fits `width` bytes and the rest. A line breaks at its
// last space within the width (dropping that one space); without one it is cut hard.
std::pair<std::string_view, std::string_view> breakLine(std::string_view text, std::int64_t width) {
  if (width < 1 || static_cast<std::uint64_t>(width) >= text.size()) return {text, {}};
  const auto w = static_cast<std::size_t>(width);
  const std::size_t space = text.substr(0, w).rfind(' ');
  if (space != std::string_view::npos) return {text.substr(0, space), text.substr(space + 1)};
  const std::size_t cut = cutAt(text, w);
  return {text.substr(0, cut), text.substr(cut)};
}

}  // namespace

Node::Node(Key, Tree& tree, std::string text) : tree_(&tree), text_(std::move(text)) {}

Node* Node::append(std::string&& text) {
  if (text.empty()) return this;
  Node* last = this;
  while (last->next_ != nullptr) last = last->next_;
  last->next_ = tree_->newNode(std::move(text));
  return last->next_;
}

Node* Node::Branch() {
  Node* n = this;
  while (n->branch_ != nullptr) n = n->branch_;
  if (n->text_.empty() && n->next_ == nullptr) return n;
  while (n->next_ != nullptr) n = n->next_;
  n->branch_ = tree_->newNode({});
  return n->branch_;
}

Node* Tree::newNode(std::string&& text) {
  return &nodes_.emplace_back(Node::Key{}, *this, std::move(text));
}

Node* Tree::Branch() {
  if (root_ != nullptr) return root_->Branch();
  root_ = newNode({});
  return root_;
}

std::string Tree::Render() {
  if (root_ == nullptr) return {};
  Width = std::max(Width, 0);
  Indent = std::max(Indent, 0);
  Offset = std::max(Offset, 0);
  if (Style.empty()) Style = defaultStyle;

  styleChars_ = Style + "     ";
  std::array<Rune, 5> runes;
  std::size_t pos = 0;
  for (Rune& r : runes) {
    const std::size_t size = DecodeAt(styleChars_, pos).size;
    r = std::string_view(styleChars_).substr(pos, size);
    pos += size;
  }
  const auto [vertical, horizontal, join, elbow, filler] = runes;
  vertical_ = vertical;
  filler_ = filler;
  item_ = {join, horizontal, filler};
  branch_ = {vertical, filler, filler};
  end_ = {elbow, horizontal, filler};
  void_ = {filler, filler, filler};

  padding_.clear();
  for (int i = 1; i < Offset; ++i) padding_.append(filler);
  branches_.assign(static_cast<std::size_t>(Indent), filler);
  const Connector& first = root_->next_ != nullptr ? item_ : end_;
  branches_.insert(branches_.end(), first.begin(), first.end());

  std::string out;
  render(root_, out);
  return out;
}

// Siblings are walked in a loop rather than by recursion, so that a location holding
// thousands of items does not take thousands of stack frames; only nesting recurses.
void Tree::render(const Node* n, std::string& out) {
  for (; n != nullptr; n = n->next_) {
    if (!n->text_.empty()) renderText(*n, out);
    if (n->branch_ != nullptr) {
      replaceIf(n->next_ != nullptr, branch_, void_);
      appendIf(n->branch_->next_ != nullptr, item_, end_);
      render(n->branch_, out);
      branches_.resize(branches_.size() - 3);
    }
    if (n->next_ != nullptr) replaceIf(n->next_->next_ != nullptr, item_, end_);
  }
}

void Tree::renderText(const Node& n, std::string& out) {
  const auto depth = [this] { return static_cast<std::int64_t>(branches_.size()); };
  const std::int64_t width = std::int64_t{Width} + Indent;
  auto [line, rest] = breakLine(n.text_, width - depth());
  emit({}, line, out);
  if (rest.empty()) return;

  // Below an item with further siblings the vertical line goes on past its continuation
  // lines, and so does the one down to its own children.
  replaceIf(n.next_ != nullptr, branch_, void_);
  const bool column = Offset > 0;
  if (column) {
    const bool children = n.branch_ != nullptr && n.branch_->next_ != nullptr;
    branches_.push_back(children ? vertical_ : filler_);
  }
  while (!rest.empty()) {
    std::tie(line, rest) = breakLine(rest, width - Offset - depth());
    emit(padding_, line, out);
  }
  if (column) branches_.pop_back();
}

void Tree::emit(std::string_view padding, std::string_view line, std::string& out) const {
  for (Rune r : branches_) out.append(r);
  out.append(padding);
  out.append(line);
  out.push_back('\n');
}

void Tree::replaceIf(bool test, const Connector& t, const Connector& f) {
  std::copy_n((test ? t : f).begin(), 3, branches_.end() - 3);
}

void Tree::appendIf(bool test, const Connector& t, const Connector& f) {
  const Connector& c = test ? t : f;
  branches_.insert(branches_.end(), c.begin(), c.end());
}

}  // namespace text::tree
