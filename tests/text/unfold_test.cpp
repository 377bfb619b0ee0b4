/*
 * Checks text::Unfold, which joins the lines of a paragraph with single spaces while keeping
 * breaks that carry layout. Whether a line feed stays depends on its surroundings: an empty line,
 * an indented next line or the end of the text preserves it. White space at line ends is dropped,
 * and colour codes are looked through when judging indentation.
 */
#include "text/unfold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UnfoldCase {
  // This becomes part of the test's name, so it must be unique within the table and hold only
  // letters, digits or underscores.
  const char* name;
  std::string in;
  std::string want;
};

class UnfoldTest : public testing::TestWithParam<UnfoldCase> {};

TEST_P(UnfoldTest, Unfolds) {
  const UnfoldCase& c = GetParam();
  EXPECT_EQ(text::Unfold(c.in), c.want);
}

// In "one\n   \ntwo" the middle line loses its spaces and then counts as empty, so both line feeds
// stay. "\033[31 two" lacks the closing "m", so it is not skipped as a code; the line starts with
// ordinary text and is joined.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnfoldTest,
    testing::Values(UnfoldCase{"Empty", "", ""}, UnfoldCase{"OneLine", "one", "one"},
                    UnfoldCase{"TwoLinesJoined", "one\ntwo", "one two"},
                    UnfoldCase{"ParagraphJoined", "a\nb\nc", "a b c"},
                    UnfoldCase{"EmptyLineKeepsBreak", "one\n\ntwo", "one\n\ntwo"},
                    UnfoldCase{"SpacesOnlyLineKeepsBreak", "one\n   \ntwo", "one\n\ntwo"},
                    UnfoldCase{"IndentedLineKeepsBreak", "one\n  two", "one\n  two"},
                    UnfoldCase{"TabIndentKeepsBreak", "one\n\ttwo", "one\n\ttwo"},
                    UnfoldCase{"UnicodeSpaceIndentKeepsBreak", "one\n\u00a0two", "one\n\u00a0two"},
                    UnfoldCase{"TrailingSpacesDropped", "one   \ntwo  ", "one two"},
                    UnfoldCase{"CarriageReturnLineEnds", "one\r\ntwo\r\n", "one two\n"},
                    UnfoldCase{"FinalLineFeedKept", "one\ntwo\n", "one two\n"},
                    UnfoldCase{"LeadingBlankLinesKept", "\n\none", "\n\none"},
                    UnfoldCase{"ColourThenWordJoins", "one\n\033[31mtwo", "one \033[31mtwo"},
                    UnfoldCase{"ColourThenIndentKeepsBreak", "one\n\033[1;31m\033[0m  two",
                               "one\n\033[1;31m\033[0m  two"},
                    // A line of only a colour code is not joined on (what follows the line feed
                    // before it is white space once the code is skipped), but it is not empty
                    // either, so the next line joins it.
                    UnfoldCase{"ColourOnlyLine", "one\n\033[0m\ntwo", "one\n\033[0m two"},
                    UnfoldCase{"IncompleteColourJoins", "one\n\033[31 two", "one \033[31 two"},
                    UnfoldCase{"InvalidUtf8Joins", "caf\xff\n\xfe", "caf\xff \xfe"}),
    [](const testing::TestParamInfo<UnfoldCase>& p) { return std::string(p.param.name); });

}  // namespace
