/*
 * Builds small trees of text nodes and compares their drawing character by character. Branch opens
 * a list and returns a placeholder that draws no line; Append and AppendText add items behind it
 * and return the new node, whose own Branch opens a list below that item. Width, Indent, Offset
 * and Style are set on the Tree before Render, which derives the lines and connectors from the
 * links.
 */
#include "text/tree/tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::tree::Node;
using text::tree::Tree;

// Renders twice: the derived drawing state is rebuilt on every call, so both must agree.
std::string renderTwice(Tree& t) {
  const std::string first = t.Render();
  EXPECT_EQ(t.Render(), first) << "second render differs";
  return first;
}

// The first line has 38 characters, and " will" would bring it to 43, past the width of 40. Text
// starts in column 5, after two of indent and three of connector; the offset of 4 then moves
// continuation lines to column 9. The first of those four columns carries a "|" when children
// follow.
TEST(TreeTest, DrawsNestedItemsWrappedUnderTheirText) {
  Tree t;
  t.Width = 40;
  t.Indent = 2;
  t.Offset = 4;
  Node* top = t.Branch();
  Node* a = top->Append("Thing {}, a long line of text that will need to wrap around", "A");
  Node* attrs = a->Branch();
  attrs->Append("attr one");
  Node* two = attrs->Append("attr two with several words in it to wrap");
  Node* leaves = two->Branch();
  leaves->Append("leaf {}", 'x');
  leaves->Append("leaf y");
  top->Append("Thing B");

  EXPECT_EQ(renderTwice(t),
            "  |- Thing A, a long line of text that\n"
            "  |  |   will need to wrap around\n"
            "  |  |- attr one\n"
            "  |  `- attr two with several words in it\n"
            "  |     |   to wrap\n"
            "  |     |- leaf x\n"
            "  |     `- leaf y\n"
            "  `- Thing B\n");
}

TEST(TreeTest, EmptyTreeDrawsNothing) {
  Tree t;
  EXPECT_EQ(t.Render(), "");
}

TEST(TreeTest, TopLevelGetsConnectors) {
  Tree t;
  t.Branch()->Append("only");
  EXPECT_EQ(t.Render(), "`- only\n");
}

// One top-level item, optionally with a child list ("" makes an empty one).
struct WrapCase {
  const char* name;
  int width;
  int indent;
  int offset;
  std::string text;
  const char* child;
  std::string want;
};

// 305 characters on one line, long enough that wrapping at a default width such as 80 would show.
const std::string longText = [] {
  std::string s = "start";
  for (int i = 0; i < 60; ++i) s += " word";
  return s;
}();

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, Wraps) {
  const WrapCase& c = GetParam();
  Tree t;
  t.Width = c.width;
  t.Indent = c.indent;
  t.Offset = c.offset;
  Node* item = t.Branch()->Append("{}", c.text);
  // AppendText adds nothing for "", but Branch has already run, so the item then has a child list
  // holding only its placeholder. No "|" may be drawn down to such a list.
  if (c.child != nullptr) item->Branch()->AppendText(c.child);
  EXPECT_EQ(renderTwice(t), c.want);
}

// The connector takes 3 columns, so width 8 leaves 5 and "abcdefghijkl" is cut into 5, 5 and 2. At
// width 14 there is room for 11, enough for "three four"; an offset of 3 leaves 8, so the two
// words part. Room for text is counted in bytes: width 6 leaves 3, which holds one two-byte
// character, not three.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    testing::Values(
        WrapCase{"ZeroWidthNeverWraps", 0, 0, 0, longText, nullptr, "`- " + longText + "\n"},
        WrapCase{"NegativeSettingsCountAsZero", -5, -3, -2, longText, nullptr,
                 "`- " + longText + "\n"},
        WrapCase{"LongWordIsCutHard", 8, 0, 0, "abcdefghijkl", nullptr,
                 "`- abcde\n   fghij\n   kl\n"},
        WrapCase{"NoOffsetContinuesInTextColumn", 14, 0, 0, "one two three four", "kid",
                 "`- one two\n   three four\n   `- kid\n"},
        WrapCase{"OffsetCarriesTheLineDownToChildren", 14, 0, 3, "one two three four", "kid",
                 "`- one two\n   |  three\n   |  four\n   `- kid\n"},
        WrapCase{"OffsetWithoutChildrenIsBlank", 14, 0, 3, "one two three four", nullptr,
                 "`- one two\n      three\n      four\n"},
        WrapCase{"OffsetWithEmptyChildListIsBlank", 14, 0, 3, "one two three four", "",
                 "`- one two\n      three\n      four\n"},
        // A hard cut never splits a UTF-8 character, and always takes at least one.
        WrapCase{"HardCutKeepsCharactersWhole", 6, 0, 0, "\u00e9\u00e9\u00e9\u00e9\u00e9", nullptr,
                 "`- \u00e9\n   \u00e9\n   \u00e9\n   \u00e9\n   \u00e9\n"},
        WrapCase{"CharacterWiderThanTheWidth", 4, 0, 0, "\u20ac\u20ac", nullptr,
                 "`- \u20ac\n   \u20ac\n"}),
    [](const testing::TestParamInfo<WrapCase>& p) { return p.param.name; });

struct StyleCase {
  const char* name;
  std::string style;
  std::string want;
};

class StyleTest : public testing::TestWithParam<StyleCase> {};

// The child's line wraps only if the prefix is counted in characters, not in bytes.
TEST_P(StyleTest, DrawsWithTheStyleCharacters) {
  const StyleCase& c = GetParam();
  Tree t;
  // The child's prefix is 7 characters wide, which leaves 2: "bb" just fits and "cc" moves to the
  // next line.
  t.Width = 9;
  t.Indent = 1;
  t.Style = c.style;
  Node* top = t.Branch();
  top->Append("a")->Branch()->Append("bb cc");
  top->Append("c");
  EXPECT_EQ(renderTwice(t), c.want);
}

// The style characters are, in order, the vertical line, the horizontal line, the tee for an item
// with a later sibling, the corner for the last item, and the filler for indentation and gaps.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleTest,
    testing::Values(
        StyleCase{"EmptyIsDefault", "", " |- a\n |  `- bb\n |     cc\n `- c\n"},
        StyleCase{"FourCharactersFillWithSpace", "!-+L", " +- a\n !  L- bb\n !     cc\n L- c\n"},
        StyleCase{"FifthCharacterFills", "!-+L.", ".+-.a\n.!..L-.bb\n.!.....cc\n.L-.c\n"},
        StyleCase{"MissingCharactersAreSpaces", "!", "    a\n !     bb\n !     cc\n    c\n"},
        StyleCase{"MultiByteCharacters", "│─├└␠", "␠├─␠a\n␠│␠␠└─␠bb\n␠│␠␠␠␠␠cc\n␠└─␠c\n"},
        StyleCase{"ExtraCharactersIgnored", "│─├└␠xyz", "␠├─␠a\n␠│␠␠└─␠bb\n␠│␠␠␠␠␠cc\n␠└─␠c\n"}),
    [](const testing::TestParamInfo<StyleCase>& p) { return p.param.name; });

TEST(NodeTest, AppendLinksAfterTheLastSibling) {
  Tree t;
  Node* top = t.Branch();
  Node* a = top->Append("a");
  Node* b = top->Append("{} {}", "b", true);
  // Called on a, yet the new node goes behind b, the end of the list. AppendText does no
  // formatting, so the braces stay in the text.
  Node* c = a->AppendText("c {}");
  EXPECT_EQ(a->next(), b);
  EXPECT_EQ(b->next(), c);
  EXPECT_EQ(c->next(), nullptr);
  EXPECT_EQ(b->text(), "b true");
  EXPECT_EQ(t.Render(), "|- a\n|- b true\n`- c {}\n");
}

// Emptiness is judged after formatting: "{}" with an empty argument adds nothing too. The call
// then returns the node it was made on, so a chained call still has a valid node.
TEST(NodeTest, EmptyTextAddsNothing) {
  Tree t;
  Node* top = t.Branch();
  Node* a = top->Append("a");
  EXPECT_EQ(a->Append("{}", ""), a);
  EXPECT_EQ(top->AppendText(""), top);
  EXPECT_EQ(a->next(), nullptr);
  EXPECT_EQ(t.Render(), "`- a\n");
}

// A placeholder without items is handed out again instead of a second one being nested, whether
// the call comes from the tree, the placeholder itself or the parent item.
TEST(NodeTest, FreshPlaceholderIsReused) {
  Tree t;
  Node* root = t.Branch();
  EXPECT_EQ(t.Branch(), root);
  EXPECT_EQ(root->Branch(), root);
  Node* a = root->Append("a");
  Node* kids = a->Branch();
  EXPECT_EQ(a->branch(), kids);
  EXPECT_EQ(a->Branch(), kids);
}

// Once the list holds x, another Branch on a opens a list below x, the last child, rather than
// continuing beside it. Since branch() gives the placeholder, the first real item is its next().
TEST(NodeTest, SecondBranchNestsUnderTheLastChild) {
  Tree t;
  Node* a = t.Branch()->Append("a");
  a->Branch()->Append("x");
  a->Branch()->Append("y");
  const Node* x = a->branch()->next();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->text(), "x");
  EXPECT_EQ(x->next(), nullptr);
  ASSERT_NE(x->branch(), nullptr);
  EXPECT_EQ(x->branch()->next()->text(), "y");
  EXPECT_EQ(t.Render(), "`- a\n   `- x\n      `- y\n");
}

}  // namespace
