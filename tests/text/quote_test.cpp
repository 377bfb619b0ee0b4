/*
 * Passes raw strings through text::Quote and compares each result, outer quotes included, with the
 * exact text expected.
 */
#include "text/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The quoting of Go's strconv.Quote, which log lines have always used.
TEST(QuoteTest, QuotesLikeAStringLiteral) {
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"trailing  ", R"("trailing  ")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"a\nb\r\t\a\b\f\v", R"("a\nb\r\t\a\b\f\v")"},
      {std::string("\x01\x1b\x7f") + '\0', R"("\x01\x1b\x7f\x00")"},
      {"\xff", R"("\xff")"},
      {"ok\xc3(", R"("ok\xc3(")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // a surrogate is not a character
      {"caf\u00e9 \u65e5\u672c", "\"caf\u00e9 \u65e5\u672c\""},
      {"\u00a0", R"("\u00a0")"},
      {"\u2028\ufeff", R"("\u2028\ufeff")"},
      {"\U000e0001", R"("\U000e0001")"},
      {"\U0001f600", "\"\U0001f600\""},
      {"e\u0301", "\"e\u0301\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::Quote(c.in), c.want);
  }
}

}  // namespace
