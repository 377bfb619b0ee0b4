// Help topics: reading help files, finding topics by a word, the problems a file can have and
// the limits that keep what HELP sends small, and loading a data directory's help folder.

#include "help/topics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/testing.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace help {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;
using testing_support::TempDir;

// Keeps the order and any duplicates of what Find returned, so the tests that compare these lists
// check both.
std::vector<std::string> names(const std::vector<const Topic*>& topics) {
  std::vector<std::string> out;
  for (const Topic* t : topics) out.push_back(t->name);
  return out;
}

// Three records parted by "%%" lines. The aliases mix upper and lower case and repeat the topic's
// own name, and two more topics begin with N so that they compete with the aliases N and NORTH.
constexpr std::string_view movement =
    "Topic: movement\n"
    "Aliases: N NORTH S south Movement GO\n"
    "\n"
    "Type a direction to walk that way. The [CYAN]EXITS[RESET] command lists\n"
    "where each way leads.\n"
    "\n"
    "  NORTH (or N)\n"
    "%%\n"
    "Topic: NEWS\n"
    "\n"
    "Nothing new.\n"
    "%%\n"
    "Topic: NOTES\n"
    "Alias: NB\n"
    "\n"
    "Notes.\n";

TEST(TopicsTest, ARecordIsATopicWithItsWordsAndItsText) {
  LogCapture log;
  Topics topics;
  const Topics::Added added = topics.Add("moving.kvz", movement);
  EXPECT_EQ(added.topics, 3u);
  EXPECT_EQ(added.problems, 0u) << ::testing::PrintToString(log.Messages());
  // Names come out sorted, whatever the order in which records were added; the folder test below
  // adds GET before DROP and gets DROP first.
  EXPECT_THAT(topics.Names(), ElementsAre("MOVEMENT", "NEWS", "NOTES"));
  const std::vector<const Topic*> found = topics.Find("MOVEMENT");
  ASSERT_EQ(found.size(), 1u);
  const Topic& t = *found.front();
  // Words become keywords, sorted, and the name is no alias of itself.
  EXPECT_THAT(t.aliases, ElementsAre("GO", "N", "NORTH", "S", "SOUTH"));
  // Lines of a paragraph are joined, an indented line keeps its own, and placeholders are
  // colour codes.
  EXPECT_EQ(t.text,
            "Type a direction to walk that way. The \033[36mEXITS\033[0m command lists where each "
            "way leads.\n\n  NORTH (or N)");
  EXPECT_EQ(t.file, "moving.kvz");
}

// Find first looks for the whole word and tries beginnings only when no word matches. "N" is an
// alias of MOVEMENT, so NEWS and NOTES are not considered; "NO" is no word at all, so it finds
// MOVEMENT through NORTH and NOTES through its name, in the order of the topic names.
TEST(TopicsTest, AnExactWordWinsOverTheWordsItBegins) {
  Topics topics;
  topics.Add("moving.kvz", movement);
  struct findCase {
    std::string word;
    std::vector<std::string> want;
  };
  const std::vector<findCase> cases{
      {"N", {"MOVEMENT"}},            // an alias, though NEWS, NOTES and NORTH begin with N
      {"NORTH", {"MOVEMENT"}},        // an alias
      {"NOTES", {"NOTES"}},           // a name
      {"NO", {"MOVEMENT", "NOTES"}},  // begins NORTH and NOTES, each topic once
      {"NE", {"NEWS"}},               // begins one name only
      {"NB", {"NOTES"}},              // an alias of its own
      {"MOVE", {"MOVEMENT"}},         // begins a name
      {"SOU", {"MOVEMENT"}},          // begins an alias
      {"MOVEMENTS", {}},              // longer than every word
      {"X", {}},
      {"", {}},
      {"movement", {}},  // words come upper-cased, as commands give them
  };
  for (const findCase& c : cases) {
    EXPECT_EQ(names(topics.Find(c.word)), c.want) << c.word;
  }
}

// A warning counts as a problem just as an error does, even when the topic is kept. Each case
// therefore expects one problem and one log line, and `kept` tells whether the record survived.
TEST(TopicsTest, AProblemIsLoggedAndWhatItConcernsSkipped) {
  struct problemCase {
    std::string file;
    std::string message;
    std::vector<std::string> kept;
  };
  // One byte over the limit. The expected message spells the limit out as 16384, so changing
  // maxTextBytes means changing the table too.
  const std::string longText(maxTextBytes + 1, 'a');
  // The 25-letter word is one byte over the limit of 24. As a name it costs the whole record, as
  // an alias only itself. In the last case two topics share the word TAKE: both stay, and the
  // overlap is merely reported.
  const std::vector<problemCase> cases{
      {"Aliases: GET\n\nNo name.\n", "Help h.kvz [Record 1]: no topic name, skipped", {}},
      {"Topic:\n\nAn empty name.\n", "Help h.kvz [Record 1]: no topic name, skipped", {}},
      {"Topic: GET\n", "Help h.kvz [Record 1]: topic \"GET\" has no text, skipped", {}},
      {"Topic: GET\nSee: DROP\n\nText.\n", "Help h.kvz [Record 1]: unknown field \"SEE\"", {"GET"}},
      {"Topic: getting started\n\nText.\n",
       "Help h.kvz [Record 1] Warning: topic name \"getting started\" holds white space, read "
       "as \"GETTINGSTARTED\"",
       {"GETTINGSTARTED"}},
      {"Topic: ABCDEFGHIJKLMNOPQRSTUVWXY\n\nText.\n",
       "Help h.kvz [Record 1]: topic name \"ABCDEFGHIJKLMNOPQRSTUVWXY\" is longer than 24 bytes, "
       "skipped",
       {}},
      {"Topic: GET\nAliases: ABCDEFGHIJKLMNOPQRSTUVWXY TAKE\n\nText.\n",
       "Help h.kvz [Record 1]: alias \"ABCDEFGHIJKLMNOPQRSTUVWXY\" of topic \"GET\" is longer "
       "than 24 bytes, dropped",
       {"GET"}},
      {"Topic: GET\n\n" + longText + "\n",
       "Help h.kvz [Record 1]: the text of topic \"GET\" is longer than 16384 bytes, skipped",
       {}},
      {"Topic: GET\n\nOne.\n%%\nTopic: GET\n\nTwo.\n",
       "Help h.kvz [Record 2] Warning: topic \"GET\" replaces the one in h.kvz",
       {"GET"}},
      {"Topic: GET\nAliases: TAKE\n\nOne.\n%%\nTopic: TAKE\n\nTwo.\n",
       "Help h.kvz [Record 2] Warning: \"TAKE\" of topic \"TAKE\" also finds \"GET\"",
       {"GET", "TAKE"}},
  };
  for (const problemCase& c : cases) {
    // A fresh log and fresh topics for each case keep one case's messages and names out of the
    // next one's result.
    LogCapture log;
    Topics topics;
    const Topics::Added added = topics.Add("h.kvz", c.file);
    EXPECT_EQ(added.problems, 1u) << c.file << ::testing::PrintToString(log.Messages());
    EXPECT_THAT(log.Messages(), ElementsAre(c.message)) << c.file;
    EXPECT_EQ(topics.Names(), c.kept) << c.file;
  }
}

// Replacing a topic removes the old aliases as well as the old text, so no word keeps leading to a
// topic that is gone.
TEST(TopicsTest, ALaterTopicOfTheSameNameTakesItsWordsAlong) {
  LogCapture log;
  Topics topics;
  topics.Add("a.kvz", "Topic: GET\nAliases: PICK TAKE\n\nOld.\n");
  topics.Add("b.kvz", "Topic: GET\nAliases: GRAB\n\nNew.\n");
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics.Find("GET").front()->text, "New.");
  // PICK begins neither GET nor GRAB, so an empty result can only mean that the old alias went.
  EXPECT_THAT(topics.Find("PICK"), IsEmpty());
  EXPECT_THAT(names(topics.Find("GRAB")), ElementsAre("GET"));
  EXPECT_LOG(log, "Help b.kvz [Record 1] Warning: topic \"GET\" replaces the one in a.kvz");
}

TEST(TopicsTest, WordsFoundByTwoTopicsFindBoth) {
  LogCapture log;
  Topics topics;
  topics.Add("h.kvz",
             "Topic: LOOK\nAliases: L SEE\n\nLook.\n%%\nTopic: EXAMINE\nAliases: SEE\n"
             "\nExamine.\n");
  // An exact word can find several topics too. They come sorted by name: EXAMINE is first although
  // LOOK was added before it.
  EXPECT_THAT(names(topics.Find("SEE")), ElementsAre("EXAMINE", "LOOK"));
  EXPECT_LOG(log,
             "Help h.kvz [Record 2] Warning: \"SEE\" of topic \"EXAMINE\" also finds \"LOOK\"");
}

TEST(TopicsTest, LimitsOfTopicsAndAliases) {
  LogCapture log;
  Topics topics;
  std::string many;
  // The loop runs to maxTopics inclusive, which makes one record too many: T0 to T256 for a limit
  // of 256.
  for (std::size_t i = 0; i <= maxTopics; ++i) {
    many += "Topic: T" + std::to_string(i) + "\n\nText.\n%%\n";
  }
  Topics::Added added = topics.Add("many.kvz", many);
  EXPECT_EQ(added.topics, maxTopics);
  EXPECT_EQ(added.problems, 1u);
  EXPECT_EQ(topics.size(), maxTopics);
  EXPECT_LOG(log, "Help many.kvz: more than 256 topics, the rest are skipped");
  // A topic that replaces one is no topic more.
  added = topics.Add("again.kvz", "Topic: T0\n\nOther text.\n");
  EXPECT_EQ(added.topics, 1u);
  EXPECT_EQ(topics.Find("T0").front()->text, "Other text.");

  std::string aliases = "Topic: WORDS\nAliases:";
  // Makes 65 aliases, A1000 to A1064, for a limit of 64. They are all different and well under 24
  // bytes, so only the limit on their number is exceeded.
  for (std::size_t i = 0; i <= maxAliases; ++i) aliases += " A" + std::to_string(1000 + i);
  // A new store is needed because the one above is full and would turn away the new name WORDS.
  Topics few;
  added = few.Add("words.kvz", aliases + "\n\nText.\n");
  EXPECT_EQ(added.problems, 1u);
  EXPECT_EQ(few.Find("WORDS").front()->aliases.size(), maxAliases);
  EXPECT_LOG(log,
             "Help words.kvz [Record 1]: topic \"WORDS\" has more than 64 aliases, the rest are "
             "dropped");
}

TEST(TopicsTest, HostileBytesNeverCrash) {
  Topics topics;
  // The first input needs its explicit length of 4: it holds a zero byte, at which a plain C
  // string would end after two bytes.
  for (const std::string_view bytes :
       {std::string_view("\xff\xfe\x00\x01", 4), std::string_view("%%\n%%\n%%"),
        std::string_view("Topic: \x1b[31m\n\n\xc3\n"),
        std::string_view("Topic: A\nTopic: B\n\n")}) {
    topics.Add("x.kvz", bytes);
  }
  // Whatever names came out of the broken input must still be found, each by exactly one topic.
  for (const std::string& name : topics.Names()) EXPECT_EQ(topics.Find(name).size(), 1u);
}

class LoadTest : public ::testing::Test {
 protected:
  // Undoes the DataDir set by a test. The destructor body runs before the members are destroyed,
  // so the setting stops naming the folder before TempDir goes.
  ~LoadTest() override { config::ResetDefaults(); }
  LogCapture log;
  TempDir dir;
};

TEST_F(LoadTest, FilesOfTheHelpFolderInTheOrderOfTheirNames) {
  // Written in the reverse of the name order, so that loading in order of creation would leave
  // a.kvz's GET as the last one and fail the test.
  dir.Write("help/b.kvz", "Topic: GET\n\nFrom b.\n");
  dir.Write("help/a.kvz", "Topic: GET\n\nFrom a.\n%%\nTopic: DROP\n\nDrop.\n");
  dir.Write("help/notes.txt", "Topic: NOTES\n\nNot a help file.\n");
  // A directory whose name ends like a help file's must be passed over as well; only two files are
  // counted.
  std::filesystem::create_directories(dir.Path() / "help" / "folder.kvz");
  const Loaded loaded = LoadFrom(dir.Path());
  EXPECT_EQ(loaded.files, 2u);
  EXPECT_EQ(loaded.problems, 1u);  // b.kvz's GET replaces a.kvz's
  EXPECT_THAT(loaded.topics.Names(), ElementsAre("DROP", "GET"));
  EXPECT_EQ(loaded.topics.Find("GET").front()->text, "From b.");
  // The closing total counts the topics that remain, not those read: a.kvz brings 2 and b.kvz 1,
  // but one GET replaced the other, which leaves 2.
  EXPECT_THAT(log.Messages(),
              ElementsAre("Loading help", "Loaded help a.kvz: 2 topics",
                          "Help b.kvz [Record 1] Warning: topic \"GET\" replaces the one in a.kvz",
                          "Loaded help b.kvz: 1 topics", "Finished loading 2 help topics."));
}

TEST_F(LoadTest, NoFolderIsNoProblemAndAFileTooLargeIsOne) {
  Loaded loaded = LoadFrom(dir.Path());
  EXPECT_EQ(loaded.files, 0u);
  EXPECT_EQ(loaded.problems, 0u);
  EXPECT_TRUE(loaded.topics.empty());

  // The header and the line feeds add 13 bytes to maxFileBytes, so the file is over the limit. The
  // small file beside it shows that loading goes on after the error.
  dir.Write("help/big.kvz", "Topic: BIG\n\n" + std::string(maxFileBytes, 'a') + "\n");
  dir.Write("help/small.kvz", "Topic: SMALL\n\nSmall.\n");
  loaded = LoadFrom(dir.Path());
  EXPECT_EQ(loaded.problems, 1u);
  EXPECT_THAT(loaded.topics.Names(), ElementsAre("SMALL"));
  EXPECT_LOG(log, "Error loading help big.kvz: file too large");
}

TEST_F(LoadTest, LoadFillsTheTopicsCommandsRead) {
  dir.Write("help/start.kvz", "Topic: START\n\nWelcome.\n");
  config::Server.DataDir = dir.Path().string();
  // Load takes the folder from the settings and fills the process-wide topics that Current
  // returns, unlike LoadFrom, which hands its result back.
  Load();
  EXPECT_THAT(Current().Names(), ElementsAre("START"));
  config::Server.DataDir = (dir.Path() / "elsewhere").string();
  // Loading from a folder that does not exist replaces the earlier topics with none instead of
  // keeping them, which also leaves the shared topics empty for later tests.
  Load();
  EXPECT_TRUE(Current().empty());
}

}  // namespace
}  // namespace help
