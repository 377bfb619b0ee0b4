/*
 * Checks text::Uncomment, which turns a pattern laid out over several lines with notes into one
 * compact string. It removes comments, white space at both ends of lines and the line ends
 * themselves, while spaces inside a line stay. The table covers valid text; a separate test covers
 * damaged UTF-8.
 */
#include "text/uncomment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UncommentCase {
  const char* name;
  std::string in;
  std::string want;
};

class UncommentTest : public testing::TestWithParam<UncommentCase> {};

TEST_P(UncommentTest, Strips) {
  const UncommentCase& c = GetParam();
  EXPECT_EQ(text::Uncomment(c.in), c.want);
}

// A "#" starts a comment only when white space or a line end follows, so "[^#]" and " #b" survive,
// as does a "#" that ends the text. In the last row five lines become one pattern without any
// gaps.
INSTANTIATE_TEST_SUITE_P(
    Cases, UncommentTest,
    testing::Values(UncommentCase{"Empty", "", ""},
                    UncommentCase{"NothingToStrip", "a#b[^#]", "a#b[^#]"},
                    UncommentCase{"Comment", "abc # comment\ndef", "abcdef"},
                    UncommentCase{"CommentWithoutSpaceBefore", "abc# comment", "abc"},
                    UncommentCase{"TabStartsComment", "abc#\tcomment", "abc"},
                    UncommentCase{"UnicodeSpaceStartsComment", "abc#\u00a0comment\nd", "abcd"},
                    UncommentCase{"HashWithoutSpaceStays", "a #b", "a #b"},
                    UncommentCase{"HashAtEndOfTextStays", "ab#", "ab#"},
                    // A bare "#" at the end of a line is an empty comment, and the next line stays.
                    UncommentCase{"EmptyCommentKeepsNextLine", "one #\ntwo", "onetwo"},
                    UncommentCase{"EmptyCommentAlone", "#\n  two # note\nthree", "twothree"},
                    UncommentCase{"LineStartSpace", "  a\n\t b", "ab"},
                    UncommentCase{"LineEndSpace", "a  \r\nb \n\nc", "abc"},
                    UncommentCase{"InnerSpaceStays", "a b", "a b"},
                    UncommentCase{"CommentOnlyLines", "# one\n# two\nx", "x"},
                    UncommentCase{"Pattern",
                                  "^(?:            # start of the line\n"
                                  "  \\s*          # any white space\n"
                                  "  ([^\\s:]+):   # the name, then a colon\n"
                                  ")?\n"
                                  "\\s*(.*)$       # the data\n",
                                  "^(?:\\s*([^\\s:]+):)?\\s*(.*)$"}),
    [](const testing::TestParamInfo<UncommentCase>& p) { return std::string(p.param.name); });

// Damaged bytes are matched by nothing, so they and the text after them on their line
// stay; nothing crashes and no byte is invented.
TEST(UncommentInvalidTest, DamagedBytesStay) {
  // The wanted text is split into two literals because "b" is a hex digit and would otherwise be
  // read as part of the \xff escape.
  EXPECT_EQ(text::Uncomment("a\xff # c\nb"),
            "a\xff"
            "b");
  EXPECT_EQ(text::Uncomment("  \xfe\xff\n"), "\xfe\xff");
  // The comment is removed only up to the damaged byte, so " d" stays and "e" joins it.
  EXPECT_EQ(text::Uncomment("# c\xff d\ne"), "\xff de");
}

}  // namespace
