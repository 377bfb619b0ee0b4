/*
 * Exercises text::Regex, a compiled PCRE2 pattern, together with text::MatchData, which receives
 * the outcome of a search. A test compiles a pattern, builds a MatchData from it, hands that to
 * Find and then reads groups and byte offsets back, with each Find replacing the previous outcome.
 * Threads may share one pattern, but each brings its own MatchData.
 */
#include "text/regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// PCRE2_UTF makes patterns and subjects UTF-8, and PCRE2_UCP extends \s, \w and \d to Unicode. The
// no-break space in the tests below matches \s only because of the second flag.
constexpr std::uint32_t utf = PCRE2_UTF | PCRE2_UCP;

TEST(RegexTest, CompileErrorIsReported) {
  std::string error;
  const std::optional<text::Regex> re = text::Regex::Compile("(ab", utf, &error);
  EXPECT_FALSE(re.has_value());
  EXPECT_EQ(error, "missing closing parenthesis at offset 3");
  EXPECT_THROW(text::Regex::MustCompile("[a", utf), std::invalid_argument);
  EXPECT_FALSE(text::Regex::Compile("(", 0).has_value());  // no error text wanted
}

TEST(RegexTest, FindGivesGroups) {
  const text::Regex re = text::Regex::MustCompile(R"(^\s*(?:([^\s:]+):)?\s*(.*)$)", utf);
  EXPECT_EQ(re.Groups(), 3u);
  text::MatchData m(re);

  // Offsets count bytes: the no-break space takes two, so "Name" starts at 2 and ends just before
  // 6.
  const std::string line = "\u00a0Name:  the value";
  ASSERT_TRUE(re.Find(line, m));
  EXPECT_EQ(m.Group(0), line);
  EXPECT_EQ(m.Group(1), "Name");
  EXPECT_EQ(m.Group(2), "the value");
  EXPECT_EQ(m.Start(1), 2u);
  EXPECT_EQ(m.End(1), 6u);

  // An optional group that took no part is not matched; a group beyond the pattern's
  // neither.
  ASSERT_TRUE(re.Find("just data", m));
  EXPECT_FALSE(m.Matched(1));
  EXPECT_EQ(m.Group(1), "");
  EXPECT_EQ(m.Start(1), std::string_view::npos);
  EXPECT_EQ(m.Group(2), "just data");
  EXPECT_FALSE(m.Matched(7));
}

TEST(RegexTest, FindFromOffsetAndNoMatch) {
  const text::Regex re = text::Regex::MustCompile("o+", utf);
  text::MatchData m(re);
  const std::string s = "foo boo";
  // From offset 3 the "oo" at 1 is already passed, so the match is the one at 5. Offset 7 is the
  // end of the text and 100 lies beyond it; both simply find nothing.
  ASSERT_TRUE(re.Find(s, m, 3));
  EXPECT_EQ(m.Start(0), 5u);
  EXPECT_FALSE(re.Find(s, m, 7));
  EXPECT_FALSE(m.Matched(0));  // a failed Find leaves nothing behind
  EXPECT_FALSE(re.Find(s, m, 100));
  EXPECT_FALSE(re.Find("", m));
  EXPECT_FALSE(re.Find(std::string_view{}, m));
  EXPECT_TRUE(re.Matches("zoo"));
  EXPECT_FALSE(re.Matches("zap"));
}

TEST(RegexTest, ReplaceAll) {
  // "x*" matches the empty string before each letter and once at the end, hence four dashes for
  // "abc". The last row grows from 100 to 1600 bytes, so the result cannot fit in a space the size
  // of the subject.
  const struct {
    const char* pattern;
    std::string subject;
    std::string replacement;
    std::string want;
  } cases[] = {
      {"a", "banana", "o", "bonono"},
      {"x*", "abc", "-", "-a-b-c-"},
      {"\\d+", "1 and 22", "$1", "$1 and $1"},  // the replacement is literal
      {"\\s+", "a\u00a0\u2003b  c", " ", "a b c"},
      {"z", "", "y", ""},
      {"b", std::string(100, 'b'), "long replacement",
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "long replacement";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    const text::Regex re = text::Regex::MustCompile(c.pattern, utf);
    std::string error;
    EXPECT_EQ(re.ReplaceAll(c.subject, c.replacement, &error), c.want) << c.pattern;
    EXPECT_EQ(error, "");
  }
}

// Subjects that are not valid UTF-8 are matched safely: the damaged bytes match nothing.
TEST(RegexTest, InvalidUtf8Subject) {
  const text::Regex re = text::Regex::MustCompile(R"(\w+)", utf);
  text::MatchData m(re);
  const std::string s =
      "\xff\xfe"
      "abc\xc3(d\xed\xa0\x80";
  ASSERT_TRUE(re.Find(s, m));
  EXPECT_EQ(m.Group(0), "abc");
  // The first match ends at byte 5, and the second search goes on from there, over the damaged
  // \xc3 and the bracket, to "d".
  ASSERT_TRUE(re.Find(s, m, m.End(0)));
  EXPECT_EQ(m.Group(0), "d");
  EXPECT_EQ(re.ReplaceAll(s, "w"),
            "\xff\xfe"
            "w\xc3(w\xed\xa0\x80");
  // Starting inside a damaged sequence is safe too.
  for (std::size_t i = 0; i <= s.size(); ++i) re.Find(s, m, i);
  const text::Regex dot = text::Regex::MustCompile("^.*$", utf);
  EXPECT_FALSE(dot.Matches("ab\xff"));
}

TEST(RegexTest, ByteModeWithoutUtf) {
  const text::Regex re = text::Regex::MustCompile("\\xff+", 0);
  EXPECT_EQ(re.ReplaceAll("a\xff\xff"
                          "b",
                          "-"),
            "a-b");
}

TEST(RegexTest, MoveKeepsTheCompiledPattern) {
  text::Regex a = text::Regex::MustCompile("b+", utf);
  text::Regex b = std::move(a);
  EXPECT_TRUE(b.Matches("abba"));
  text::Regex c = text::Regex::MustCompile("x", utf);
  c = std::move(b);
  EXPECT_TRUE(c.Matches("abba"));
  text::MatchData m(c);
  text::MatchData n = std::move(m);
  ASSERT_TRUE(c.Find("abba", n));
  EXPECT_EQ(n.Group(0), "bb");
  m = std::move(n);
  EXPECT_EQ(m.Group(0), "bb");
}

TEST(RegexTest, SharedBetweenThreads) {
  const text::Regex re = text::Regex::MustCompile(R"((\w+)@(\w+))", utf);
  std::vector<std::thread> threads;
  std::vector<int> found(8, 0);
  for (std::size_t t = 0; t < found.size(); ++t) {
    threads.emplace_back([&, t] {
      // A MatchData per thread keeps the searches apart, and each thread writes only its own
      // element of found. A wrong replacement takes one off, so 1000 is reached only if all rounds
      // succeed.
      text::MatchData m(re);
      const std::string s = "user" + std::to_string(t) + "@host";
      for (int i = 0; i < 1000; ++i) {
        if (re.Find(s, m) && m.Group(2) == "host") ++found[t];
        if (re.ReplaceAll(s, "x") != "x") --found[t];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const int f : found) EXPECT_EQ(f, 1000);
}

}  // namespace
