#include "text/fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FoldCase {
  const char* name;
  std::string in;
  std::ptrdiff_t width;
  std::string want;
};

class FoldTest : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldTest, Folds) {
  const FoldCase& c = GetParam();
  EXPECT_EQ(text::Fold(c.in, c.width), c.want);
}

const std::string a80(80, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldTest,
    testing::Values(
        // Texts that fit are only cleaned up.
        FoldCase{"ExactlyWidthNotFolded", "abcde fghij", 11, "abcde fghij"},
        FoldCase{"ShortTrailingSpaceGoes", "hello \t ", 10, "hello"},
        FoldCase{"ShortKeepsTrailingLineFeed", "hi  \n", 80, "hi  \r\n"},
        FoldCase{"ShortLineEnds", "a\nb\n\nc", 80, "a\r\nb\r\n\r\nc"},
        FoldCase{"ShortHardSpace", "a\u2420b", 80, "a b"},
        FoldCase{"ShortInvalidUtf8", "a\xff\xfe", 80, "a\xff\xfe"},
        FoldCase{"ZeroWidthNotFolded", "one two three \n", 0, "one two three \r\n"},
        FoldCase{"NegativeWidthNotFolded", "one two three", -5, "one two three"},
        FoldCase{"Empty", "", 80, ""},
        // Folding.
        FoldCase{"BreaksBeforeWordPastWidth", "one two three four", 10, "one two\r\nthree four"},
        FoldCase{"LineOfExactlyWidth", "aaaa bbbb cccc", 9, "aaaa bbbb\r\ncccc"},
        FoldCase{"EscapeTakesNoWidth", "\033[31m" + a80, 80, "\033[31m" + a80},
        FoldCase{"ColourCodesBetweenWords", "\033[33mone\033[0m two \033[36mthree\033[0m", 7,
                 "\033[33mone\033[0m two\r\n\033[36mthree\033[0m"},
        // The sequence ends at its "m" even when nothing stands between it and "[".
        FoldCase{"ShortestEscapeSequence", "\033[mabc defg", 7, "\033[mabc\r\ndefg"},
        FoldCase{"HardSpaceKeepsWordsTogether", "aaaa bbbb\u2420cccc", 10, "aaaa\r\nbbbb cccc"},
        FoldCase{"LongWordStandsAlone", "a verylongword b", 5, "a\r\nverylongword\r\nb"},
        FoldCase{"IndentationSurvives", "first line\n    indented words", 12,
                 "first line\r\n    indented\r\nwords"},
        FoldCase{"ParagraphBreakSurvives", "one two\n\nthree four", 5,
                 "one\r\ntwo\r\n\r\nthree\r\nfour"},
        FoldCase{"LeadingBlankLinesSurvive", "\n\nhello world", 5, "\r\n\r\nhello\r\nworld"},
        FoldCase{"BlankLinesOnly", "\n\n\n\n", 2, "\r\n\r\n\r\n\r\n"},
        FoldCase{"TrailingSpacesVanish", "hello world   ", 8, "hello\r\nworld"},
        FoldCase{"SpacesBeforeLineFeedVanish", "aaa bbb   \nccc", 5, "aaa\r\nbbb\r\nccc"},
        FoldCase{"RunsOfSpacesCollapse", "a    b", 5, "a b"},
        FoldCase{"FinalLineFeedKept", "one two three\n", 5, "one\r\ntwo\r\nthree\r\n"},
        FoldCase{"NoLineEndAfterLastLine", "one two three", 5, "one\r\ntwo\r\nthree"},
        FoldCase{"InvalidUtf8PassesThrough", "caf\xff \xfe\xfd bytes", 4,
                 "caf\xff\r\n\xfe\xfd\r\nbytes"},
        // Characters, not bytes, are counted; combining marks take no width.
        FoldCase{"MultiByteCountsOnce", "\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9", 7,
                 "\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9"},
        FoldCase{"CombiningMarkTakesNoWidth", "cafe\u0301 cafe\u0301", 9, "cafe\u0301 cafe\u0301"},
        FoldCase{"CombiningMarkWordWraps", "cafe\u0301 cafe\u0301", 8, "cafe\u0301\r\ncafe\u0301"}),
    [](const testing::TestParamInfo<FoldCase>& p) { return std::string(p.param.name); });

// These inputs lost text or invented line ends when folded naively.
INSTANTIATE_TEST_SUITE_P(
    Hostile, FoldTest,
    testing::Values(
        // A line of nothing but spaces at the top gets no line end in front of it.
        FoldCase{"SpacesOnlyFirstLine", "   \nhello world", 5, "   \r\nhello\r\nworld"},
        // An unfinished escape sequence at the end keeps the word it is part of.
        FoldCase{"UnfinishedEscapeAtEnd", "hello world\033[", 5, "hello\r\nworld\033["},
        FoldCase{"UnfinishedEscapeWithDigits", "one two three\033[1;3", 8,
                 "one two\r\nthree\033[1;3"},
        // A line feed is never swallowed by an escape sequence.
        FoldCase{"LineFeedEndsEscape", "\033[1\nabc def", 5, "\033[1\r\nabc\r\ndef"},
        FoldCase{"LineFeedInEscapeMidText", "abc def\033[\nghi", 3, "abc\r\ndef\033[\r\nghi"},
        // Text of nothing but escape codes is kept and gets no line end of its own.
        FoldCase{"OnlyEscapeCodes", "\033[31m\033[0m", 3, "\033[31m\033[0m"}),
    [](const testing::TestParamInfo<FoldCase>& p) { return std::string(p.param.name); });

TEST(FoldLargeTest, EveryLineFitsAndNoLineFeedIsBare) {
  std::string in;
  for (int i = 0; i < 2000; ++i) {
    in += (i % 7 == 0) ? "\033[33mword\033[0m" : "word";
    in += std::string(static_cast<std::size_t>(i % 9), 'x');
    in += (i % 50 == 49) ? "\n" : " ";
  }
  const std::string out = text::Fold(in, 80);
  std::size_t start = 0;
  while (start <= out.size()) {
    std::size_t end = out.find("\r\n", start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    for (std::size_t p; (p = line.find('\033')) != std::string::npos;) {
      line.erase(p, line.find('m', p) - p + 1);
    }
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_FALSE(!line.empty() && line.back() == ' ') << line;
    start = end + 2;
  }
}

}  // namespace
