/*
 * Table-driven checks of text::Colorize, which replaces bracketed colour names with terminal
 * escape sequences. One parameterized test body compares output with expectation, and two suites
 * feed it: the first covers the known tags one by one, the second covers how tags behave inside
 * longer or malformed text.
 */
#include "text/color.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name becomes part of the generated test's name, so it must be unique within its suite and
// hold only letters, digits or underscores.
struct ColorCase {
  const char* name;
  std::string in;
  std::string want;
};

class ColorizeTest : public testing::TestWithParam<ColorCase> {};

TEST_P(ColorizeTest, Replaces) {
  const ColorCase& c = GetParam();
  EXPECT_EQ(text::Colorize(c.in), c.want);
}

// Foreground codes run from 30 to 37 and each background code is its foreground plus 10, so blue
// is 34 and 44. Brown and yellow are two names for the same code, 33, and likewise 43 as
// backgrounds.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorizeTest,
    testing::Values(
        ColorCase{"Reset", "[RESET]", "\033[0m"}, ColorCase{"Bold", "[BOLD]", "\033[1m"},
        ColorCase{"Normal", "[NORMAL]", "\033[22m"}, ColorCase{"Black", "[BLACK]", "\033[30m"},
        ColorCase{"Red", "[RED]", "\033[31m"}, ColorCase{"Green", "[GREEN]", "\033[32m"},
        ColorCase{"Brown", "[BROWN]", "\033[33m"}, ColorCase{"Yellow", "[YELLOW]", "\033[33m"},
        ColorCase{"Blue", "[BLUE]", "\033[34m"}, ColorCase{"Magenta", "[MAGENTA]", "\033[35m"},
        ColorCase{"Cyan", "[CYAN]", "\033[36m"}, ColorCase{"White", "[WHITE]", "\033[37m"},
        ColorCase{"BgBlack", "[BGBLACK]", "\033[40m"}, ColorCase{"BgRed", "[BGRED]", "\033[41m"},
        ColorCase{"BgGreen", "[BGGREEN]", "\033[42m"},
        ColorCase{"BgBrown", "[BGBROWN]", "\033[43m"},
        ColorCase{"BgYellow", "[BGYELLOW]", "\033[43m"},
        ColorCase{"BgBlue", "[BGBLUE]", "\033[44m"},
        ColorCase{"BgMagenta", "[BGMAGENTA]", "\033[45m"},
        ColorCase{"BgCyan", "[BGCYAN]", "\033[46m"}, ColorCase{"BgWhite", "[BGWHITE]", "\033[47m"}),
    [](const testing::TestParamInfo<ColorCase>& p) { return std::string(p.param.name); });

// Only an exact upper-case name directly between brackets counts; everything else must come
// through byte for byte, even a byte that is not valid UTF-8. A stray opening bracket must not
// hide a tag that follows it: in "[BG[RED]RED]" the inner "[RED]" is replaced while "[BG" and
// "RED]" stay as text.
INSTANTIATE_TEST_SUITE_P(
    Text, ColorizeTest,
    testing::Values(ColorCase{"NoBracketIsCopy", "plain [text with\xff no close",
                              "plain [text with\xff no close"},
                    ColorCase{"Empty", "", ""},
                    ColorCase{"UnknownStays", "[PINK]elephant", "[PINK]elephant"},
                    ColorCase{"CaseMatters", "[red]", "[red]"},
                    ColorCase{"Unterminated", "[RED and more]", "[RED and more]"},
                    ColorCase{"EveryOccurrence", "[RED]a[RED]b[RESET]",
                              "\033[31ma\033[31mb\033[0m"},
                    ColorCase{"InSentence", "The [CYAN]Hall[RESET] [PINK] ok]",
                              "The \033[36mHall\033[0m [PINK] ok]"},
                    ColorCase{"Nested", "[[RED]]", "[\033[31m]"},
                    ColorCase{"InsideOther", "[BG[RED]RED]", "[BG\033[31mRED]"},
                    ColorCase{"Adjacent", "[BOLD][BGBLUE][WHITE]", "\033[1m\033[44m\033[37m"}),
    [](const testing::TestParamInfo<ColorCase>& p) { return std::string(p.param.name); });

}  // namespace
