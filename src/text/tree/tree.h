#pragma once
// The dump tree: Things and attributes describe themselves into a tree of text lines, which
// is drawn with connector characters the way a directory listing is drawn, long lines
// wrapped to a width and continued under their own item.
//
// Ownership: a Tree owns every Node made in it. Nodes are never removed and never move, so
// the Node pointers that Append and Branch hand out stay valid as long as their Tree lives;
// they are never null. Trees and Nodes have identity: they can be neither copied nor moved.
//
// Concurrency: a tree belongs to the one thread that builds and renders it; there is no
// locking.

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace text::tree {

class Tree;

// One line of the tree. Its children hang off `branch` as a list whose first node is an
// empty placeholder (the real children are the placeholder's `next` chain); its siblings
// follow through `next`. An empty text draws no line of its own.
class Node {
 public:
  // Only a Tree makes nodes; the key keeps the constructor usable by its container.
  class Key {
    friend class Tree;
    Key() = default;
  };
  Node(Key, Tree& tree, std::string text);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Formats the arguments with a compile-time-checked format string and appends the result
  // as a new sibling after the last sibling of this node. Returns the new node; when the
  // text comes out empty nothing is added and this node is returned.
  template <typename... Args>
  Node* Append(fmt::format_string<Args...> format, Args&&... args) {
    return append(fmt::format(format, std::forward<Args>(args)...));
  }
  // Append for text that is not a format string (a "{" in it stays as it is).
  Node* AppendText(std::string_view text) { return append(std::string(text)); }

  // The node under which children of this node are to be appended: a fresh empty
  // placeholder is reused; otherwise a new placeholder becomes the child list of the last
  // sibling of the node reached by following child lists down from this one (a second
  // Branch of an item therefore nests under the last child of its first child list). A child
  // list that sibling already had is replaced and no longer drawn.
  Node* Branch();

  const std::string& text() const { return text_; }
  const Node* branch() const { return branch_; }
  const Node* next() const { return next_; }

 private:
  friend class Tree;

  Node* append(std::string&& text);

  Tree* tree_;  // the owner; never null
  std::string text_;
  Node* branch_ = nullptr;
  Node* next_ = nullptr;
};

// A tree of nodes and the settings it is drawn with.
class Tree {
 public:
  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // Width of the text area in columns, not counting Indent; 0 means no wrapping.
  int Width = 0;
  // Number of filler characters in front of every line.
  int Indent = 0;
  // Extra indent of the continuation lines of a wrapped item, counted from where the item's
  // text starts; the first of these columns carries the vertical line when the item has
  // children.
  int Offset = 0;
  // The drawing characters by position (vertical, horizontal, join, elbow, filler), taken
  // as UTF-8 characters; missing ones are plain spaces, empty means the default.
  std::string Style = std::string(defaultStyle);

  static constexpr std::string_view defaultStyle = "|-|`";

  // The empty root node, made on first use; later calls answer Branch of the root.
  Node* Branch();

  // The whole tree as text, one line per drawn line, each ending in a line feed; "" while
  // the tree has no root. Clamps negative settings to 0 and an empty Style to the default,
  // so rendering again yields the same text.
  std::string Render();

 private:
  friend class Node;

  // A drawing character: a view of its bytes in styleChars_.
  using Rune = std::string_view;
  using Connector = std::array<Rune, 3>;

  Node* newNode(std::string&& text);
  void render(const Node* n, std::string& out);
  void renderText(const Node& n, std::string& out);
  void emit(std::string_view padding, std::string_view line, std::string& out) const;
  void replaceIf(bool test, const Connector& t, const Connector& f);
  void appendIf(bool test, const Connector& t, const Connector& f);

  std::deque<Node> nodes_;
  Node* root_ = nullptr;

  // Worked out from the settings by every Render.
  std::string styleChars_;
  Rune vertical_;
  Rune filler_;
  Connector item_;
  Connector branch_;
  Connector end_;
  Connector void_;
  std::string padding_;
  std::vector<Rune> branches_;
};

}  // namespace text::tree
