/*
 * Checks how lines split into names and data, how records are read from text, and how a jar is
 * written out. Reading is tested from a string and from a stream, which must agree. Field values
 * are folded into one line on reading, while free text keeps its line breaks, so a round trip
 * preserves the two in different ways. The name of the free text field is passed to each read and
 * write and is not stored in the text as a label.
 */
#include "recordjar/recordjar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "text/regex.h"
#include "text/uncomment.h"

namespace recordjar {

// Readable failure messages for records.
void PrintTo(const Record& record, std::ostream* os) {
  *os << "{";
  // Going through std::string makes gtest print quoted text with escapes, so line feeds and stray
  // bytes stay visible in a failure message.
  for (const auto [name, value] : record) {
    *os << " " << ::testing::PrintToString(std::string(name)) << ": "
        << ::testing::PrintToString(std::string(value));
  }
  *os << " }";
}

namespace {

// Gives the output of Write as one string, so that layout can be compared byte by byte.
std::string written(const Jar& jar, std::string_view freetext) {
  std::ostringstream out;
  Write(jar, out, freetext);
  return out.str();
}

TEST(SplitTest, NamesAndData) {
  struct Case {
    std::string line, name, data;
  } cases[] = {
      {"Exits: E\u2192L3", "Exits", "E\u2192L3"},
      {"   more words", "", "more words"},
      {"        : second entry", "", ": second entry"},
      {"%%", "", "%%"},
      {"note://x", "note", "//x"},
      {"Name:", "Name", ""},
      {"10:30 today", "10", "30 today"},
      {"\u00a0\u3000Name:\u2003value", "Name", "value"},  // Unicode white space counts
      {"a b: c", "", "a b: c"},                           // a name holds no white space
      {"N\xff\xfe: bad", "N\xff\xfe", "bad"},             // invalid bytes are name characters
      {"", "", ""},
      {":x", "", ":x"},
      {"\u180eName: x", "\u180eName", "x"},  // no longer white space in Unicode
  };
  for (const auto& c : cases) {
    const SplitLine split = Split(c.line);
    EXPECT_EQ(split.name, c.name) << c.line;
    EXPECT_EQ(split.data, c.data) << c.line;
  }
}

TEST(SplitTest, AgreesWithTheLinePattern) {
  // Uncomment reduces the commented pattern to its compact form, and the next check pins that
  // form, so a change to the pattern shows up here first.
  const std::string pattern = text::Uncomment(linePattern);
  EXPECT_EQ(pattern, "^(?:\\s*([^\\s:]+):)?\\s*(.*)$");
  // PCRE2_UCP makes \s match Unicode white space such as U+3000. The lines below are valid UTF-8,
  // which a PCRE2_UTF match requires of its subject.
  const text::Regex regex = text::Regex::MustCompile(pattern, PCRE2_UTF | PCRE2_UCP);
  text::MatchData match(regex);
  for (const std::string line :
       {"Exits: E\u2192L3", "   more words", "        : second entry", "%%", "note://x", "Name:",
        "10:30 today", "\u00a0\u2028Name:\u3000value", "a b: c", "", ":x", "x::y", " \u0085 a:"}) {
    // Stops the test on a failed match, because the groups would then say nothing about this line.
    ASSERT_TRUE(regex.Find(line, match)) << line;
    const SplitLine split = Split(line);
    EXPECT_EQ(split.name, match.Group(1)) << line;
    EXPECT_EQ(split.data, match.Group(2)) << line;
  }
}

TEST(ReadTest, ConfigurationExample) {
  const std::string in =
      "// any comment\n"
      "Server.Port: 4001\n"
      "  Server.Host:  10.0.0.1\n"
      "Stats.Rate: 10s\n"
      "           more\n"
      "\n"
      "Hello\n"
      "  World\n"
      "%%\n";
  // The greeting name is upper-cased like the others and takes the text after the blank line.
  // There the indent of "  World" is kept, while the continued Stats.Rate line is joined with one
  // space to "10s more".
  const Jar jar = Read(in, "server.greeting");
  ASSERT_EQ(jar.size(), 1u);
  EXPECT_EQ(jar[0], (Record{{"SERVER.GREETING", "Hello\n  World"},
                            {"SERVER.HOST", "10.0.0.1"},
                            {"SERVER.PORT", "4001"},
                            {"STATS.RATE", "10s more"}}));
}

TEST(ReadTest, RecordStructure) {
  struct Case {
    const char* what;
    // A std::string and not a char pointer, because one case contains a NUL that would end a C
    // string. Its length of 8 bytes is given for that reason.
    std::string in;
    Jar want;
  } cases[] = {
      {"empty input", "", {}},
      {"only comments and separators", "// a\n%%\n%%\n   // b\n%%", {}},
      {"missing final line feed", "Ref: L1\nName: x", {{{"NAME", "x"}, {"REF", "L1"}}}},
      {"carriage returns and trailing spaces go",
       "Ref: L1 \r\nName: x\t\r\n",
       {{{"NAME", "x"}, {"REF", "L1"}}}},
      {"blank line first makes the record free text",
       "%%\n\nName: x\n// y\n%%\n",
       {{{"DESCRIPTION", "\nName: x\n// y"}}}},
      {"blank line alone still makes a record", "\n%%\n", {{{"DESCRIPTION", ""}}}},
      {"first line without a name starts the free text",
       "  hello\nName: x\n",
       {{{"DESCRIPTION", "  hello\nName: x"}}}},
      {"indented separator in free text is text",
       "Ref: A\n\ntext\n  %%\nmore\n%%\nRef: B\n",
       {{{"DESCRIPTION", "text\n  %%\nmore"}, {"REF", "A"}}, {{"REF", "B"}}}},
      {"indented separator among fields ends the record",
       "Ref: A\n  %%\nRef: B\n",
       {{{"REF", "A"}}, {{"REF", "B"}}}},
      {"continuation with a colon starts a new field",
       "Name: a\n   note: more\n",
       {{{"NAME", "a"}, {"NOTE", "more"}}}},
      {"repeated field gathers its values", "A: x\nB: y\na: z\n", {{{"A", "x z"}, {"B", "y"}}}},
      {"line named like the free text starts it",
       "Ref: L1\nDescription: A room.\n  Dark.\n",
       {{{"DESCRIPTION", "Description: A room.\n  Dark."}, {"REF", "L1"}}}},
      {"blank lines in free text keep paragraphs",
       "Ref: L1\n\none\n\n\ntwo\n",
       {{{"DESCRIPTION", "one\n\n\ntwo"}, {"REF", "L1"}}}},
      {"empty value", "Name:\n", {{{"NAME", ""}}}},
      {"comment inside the fields is skipped", "A: x\n// c\n  y\n", {{{"A", "x y"}}}},
      {"invalid UTF-8 and NUL pass through",
       std::string("N\xc3: \xff\0x\n", 8),
       {{{"N\xc3", std::string("\xff\0x", 3)}}}},
      {"Unicode names are upper-cased", "\u00e9t\u00e9: summer\n", {{{"\u00c9T\u00c9", "summer"}}}},
  };
  // Each input is read twice, once whole and once through a stream, against the same expected jar.
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.in, "description"), c.want) << c.what;
    std::istringstream stream(c.in);
    EXPECT_EQ(Read(stream, "description"), c.want) << c.what << " (stream)";
  }
}

TEST(ReadTest, StreamAgreesAcrossBufferBoundaries) {
  // Lines of every length around the 4096-byte reads, and one line far longer than them.
  std::string in;
  // The values grow by 37 bytes up to 11063, so line ends fall at many positions within the read
  // buffer. The seven names repeat within a record, which makes the reader gather values as well,
  // and every eleventh round closes a record.
  for (int i = 0; i < 300; ++i) {
    in += "F" + std::to_string(i % 7) + ": " + std::string(static_cast<std::size_t>(i * 37), 'x') +
          "\n";
    if (i % 11 == 0) in += "%%\n";
  }
  in += "Long: " + std::string(1 << 20, 'y');  // and no final line feed
  std::istringstream stream(in);
  const Jar fromStream = Read(stream, "description");
  EXPECT_EQ(fromStream, Read(in, "description"));
  // Calling back() on an empty jar would be undefined, so the test stops here in that case.
  ASSERT_FALSE(fromStream.empty());
  EXPECT_EQ(fromStream.back().Value("LONG").size(), 1u << 20);
}

// Names are padded on the left so that their colons line up under the longest, "Aliases". The free
// text comes last, after a blank line and without its name. Its first line has 77 characters, and
// the next word would bring it to 84, so it wraps there.
TEST(WriteTest, LayoutOfFieldsAndFreeText) {
  const std::string description =
      "The fire burns low in the wide stone hearth, throwing long shadows across the "
      "tavern floor.";
  const Jar jar{{{"REF", "L1"},
                 {"NAME", "Fireplace"},
                 {"ALIASES", "TAVERN FIREPLACE"},
                 {"DESCRIPTION", description}}};
  EXPECT_EQ(written(jar, "description"),
            "Aliases: TAVERN FIREPLACE\n"
            "   Name: Fireplace\n"
            "    Ref: L1\n"
            "\n"
            "The fire burns low in the wide stone hearth, throwing long shadows across the\n"
            "tavern floor.\n"
            "%%\n");
}

// The second entry's colon stands below the colon of the name. On reading, the line break becomes
// a space, giving "A : B", which still splits into the same entries at the colon.
TEST(WriteTest, ListEntriesStandUnderTheColon) {
  const Jar jar{{{"ONACTION", "A\n: B"}, {"REF", "X"}}};
  const std::string out = written(jar, "description");
  EXPECT_EQ(out, "Onaction: A\n        : B\n     Ref: X\n%%\n");
  EXPECT_EQ(Read(out, "description")[0].Value("ONACTION"), "A : B");
}

// The first two words fill the line to 67 characters, and the third would make 98, so it moves
// down. The six spaces match the width of "Name: ".
TEST(WriteTest, LongValuesContinueUnderTheirText) {
  const Jar jar{
      {{"NAME", std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c')}}};
  EXPECT_EQ(written(jar, "description"), "Name: " + std::string(30, 'a') + " " +
                                             std::string(30, 'b') + "\n      " +
                                             std::string(30, 'c') + "\n%%\n");
}

// Names get a capital first letter and lower case after it, whatever case they came in. An empty
// value leaves no space after its colon. A record with nothing to write leaves out its separator
// as well.
TEST(WriteTest, RecordShapes) {
  struct Case {
    const char* what;
    Jar jar;
    std::string freetext, want;
  } cases[] = {
      {"names normalised, sorted by byte order",
       {{{"server.host", "h"}, {"SERVER.GREETING", "Hi"}, {"Debug.LongLog", ""}}},
       "server.greeting",
       "Debug.longlog:\n"
       "  Server.host: h\n"
       "\n"
       "Hi\n%%\n"},
      {"only the free text: no blank line",
       {{{"DESCRIPTION", "Just text."}}},
       "description",
       "Just text.\n%%\n"},
      {"empty record writes nothing", {{}, {{"A", "1"}}}, "description", "A: 1\n%%\n"},
      {"empty names are not written", {{{"", "lost"}}}, "description", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(c.jar, c.freetext), c.want) << c.what;
  }
}

// U+2420 is a visible symbol and not white space, so wrapping must not break a line at it.
TEST(WriteTest, HardSpacesSurviveWritingBack) {
  const std::string joined = "Ye\u2420Olde\u2420Inn";
  const std::string longText = std::string(70, 'x') + " " + joined + " " + std::string(70, 'y');
  const Jar jar{{{"NAME", joined}, {"DESCRIPTION", longText}}};
  const Jar back = Read(written(jar, "description"), "description");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Value("NAME"), joined);
  // Wrapping adds line feeds that free text keeps on reading, so the test looks for the joined
  // name instead of comparing the whole text. A break inside the name would make the search fail.
  EXPECT_NE(back[0].Value("DESCRIPTION").find(joined), std::string_view::npos);
}

// A record with just free text is written without a blank line before it. Its first line is
// therefore read as a possible field, and "Note: this" turns into NOTE.
TEST(WriteTest, FreeTextWithANamedFirstLineReadsBackAsAField) {
  const std::string out = written({{{"DESCRIPTION", "Note: this"}}}, "description");
  EXPECT_EQ(Read(out, "description"), (Jar{{{"NOTE", "this"}}}));
}

// The line feed in VETOES comes back as a space, so the first record is compared value by value
// and the second as a whole. The value "Empty:" keeps its colon because a line is split at the
// first one.
TEST(WriteTest, RoundTrip) {
  const Jar jar{{{"REF", "L1"},
                 {"EXITS", "E\u2192L2 W\u2192L3"},
                 {"VETOES", "GET\u2192It is fixed.\n: DROP\u2192No."},
                 {"DESCRIPTION", "A room.\n\n  Indented second paragraph."}},
                {{"REF", "L2"}, {"NAME", "Empty:"}}};
  const Jar back = Read(written(jar, "description"), "description");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Value("DESCRIPTION"), "A room.\n\n  Indented second paragraph.");
  EXPECT_EQ(back[0].Value("EXITS"), "E\u2192L2 W\u2192L3");
  EXPECT_EQ(back[0].Value("VETOES"), "GET\u2192It is fixed. : DROP\u2192No.");
  EXPECT_EQ(back[1], jar[1]);
}

}  // namespace
}  // namespace recordjar
