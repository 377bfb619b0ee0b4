// SAVE: the records of a player file, the file replaced only once the new one is safely on
// disk, and the report among the actor's messages where SAVE stood.

#include "cmd/handlers/save.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "attr/name.h"
#include "attr/reset.h"
#include "cmd/handlers/player_fixture.h"
#include "cmd/state.h"
#include "playerfile/file.h"
#include "playerfile/records.h"
#include "recordjar/decode/decoder.h"

namespace cmd::handlers {
namespace {

using namespace fixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string saved = toActor("\033[32mYou have been saved.");
const std::string failed = toActor("\033[31mOops! There was an error saving. Please notify admin.");

// Puts the name in front of the other attributes. The thing is not placed anywhere yet; the tests
// hand it to a holder with Carry.
attr::ThingPtr named(std::string name, std::vector<attr::AttributePtr> others = {}) {
  others.insert(others.begin(), attr::NewName(std::move(name)));
  return attr::Thing::New(std::move(others));
}
// A reset with spawn off marks a unique item, which a player file must leave out.
attr::AttributePtr uniqueReset() {
  return attr::NewReset(std::chrono::hours(1), {}, false, false);
}

class SaveTest : public PlayerFileTest {};

TEST_F(SaveTest, SavesTheAccountThePlayerAndWhatItCanKeep) {
  const attr::ThingPtr bag = named("a bag", {attr::NewInventory()});
  const attr::ThingPtr coin = named("a coin");
  // Five things cover the cases: the lamp is kept, the crown is unique and dropped, the bag is
  // kept though out of play, the coin is kept inside it, and the gem is dropped although it too is
  // out of play.
  Carry(bob, named("a lamp"));
  Carry(bob, named("a crown", {uniqueReset()}));
  Carry(bob, bag, false);
  Carry(bag, coin);
  Carry(bag, named("a gem", {uniqueReset()}), false);

  World::Parse(bob, "save");
  EXPECT_EQ(world.Output(bob), saved);
  EXPECT_EQ(world.Output(alice), "");
  EXPECT_LOG(log, "Player saved: " + account + ".kvz");
  // The new content is first written under a temporary name, which must be gone after a successful
  // save.
  EXPECT_FALSE(std::filesystem::exists(Temporary()));

  const recordjar::Jar jar = Saved();
  std::vector<std::string> names;
  // The first record is the account and has no name, hence the empty string. The player follows,
  // then the things, with the bag ahead of the coin it holds.
  for (const recordjar::Record& r : jar) names.emplace_back(r.Value("NAME"));
  EXPECT_THAT(names, ElementsAre("", "Bob", "a lamp", "a bag", "a coin"));
  EXPECT_EQ(jar[0].Value("ACCOUNT"), account);
  EXPECT_EQ(jar[0].Value("PASSWORD"), "digest");
  // Only what the file holds is referred to; the bag is kept out of play.
  const std::string lamp(jar[2].Value("REF"));
  const std::string bagRef(jar[3].Value("REF"));
  // A leading "!" marks a reference to something out of play. The order of the references is not
  // fixed, but the crown must not appear among them.
  EXPECT_THAT(recordjar::decode::KeywordList(jar[1].Value("INVENTORY")),
              testing::UnorderedElementsAre(lamp, "!" + bagRef));
  // The bag refers to the coin alone; a reference to the gem would point to a record that the file
  // does not have.
  EXPECT_EQ(jar[3].Value("INVENTORY"), jar[4].Value("REF"));
}

TEST_F(SaveTest, AThingThatIsNoPlayerIsBeyondSaving) {
  const attr::ThingPtr statue = world.Item("a statue", hall);
  std::string said;
  // The statue has no player's output to read, so the probe runs SAVE inside its own command and
  // copies the actor's text before that command ends.
  const harness::ScopedHandler probe({"PROBE"}, [&said](state& s) {
    s.script(true, false, false, "SAVE");
    said = s.msg.Actor->Text();
  });
  World::Script(statue, "PROBE");
  EXPECT_EQ(said, "\033[31mYou are beyond saving.");
  // Run directly as well, SAVE must neither create a file nor log anything.
  World::Script(statue, "SAVE");
  EXPECT_TRUE(std::filesystem::is_empty(players));
  EXPECT_THAT(log.Messages(), IsEmpty());
  EXPECT_EQ(world.Output(alice), "");
}

TEST_F(SaveTest, TheReportComesWhereSaveStoodAmongTheMessages) {
  struct nesting {
    std::string label;
    std::function<void(state&)> run;
    std::string read;
  };
  // The first flag lets the actor hear what the scripted command says; the "silently" case below
  // turns it off and still expects the file.
  const auto save = [](state& s) { s.script(true, false, false, "SAVE"); };
  // Each case mixes SAVE with ordinary messages. The report has to stand where SAVE was called,
  // not at the end, even when two saves share one command.
  for (const nesting& n : {
           nesting{"first",
                   [&](state& s) {
                     save(s);
                     s.msg.Actor->SendInfo("After.");
                   },
                   "\033[32mYou have been saved.\n\033[33mAfter.\n" + std::string(prompt)},
           nesting{"between",
                   [&](state& s) {
                     s.msg.Actor->SendInfo("Before.");
                     save(s);
                     s.msg.Actor->SendInfo("After.");
                   },
                   "\033[33mBefore.\n\033[32mYou have been saved.\n\033[33mAfter.\n" +
                       std::string(prompt)},
           nesting{"twice",
                   [&](state& s) {
                     s.msg.Actor->SendInfo("One.");
                     save(s);
                     s.msg.Actor->SendInfo("Two.");
                     save(s);
                     s.msg.Actor->SendInfo("Three.");
                   },
                   "\033[33mOne.\n\033[32mYou have been saved.\n\033[33mTwo.\n\033[32mYou have "
                   "been saved.\n\033[33mThree.\n" +
                       std::string(prompt)},
           nesting{"silently",
                   [](state& s) {
                     s.msg.Actor->SendInfo("Heard.");
                     s.script(false, false, false, "SAVE");
                   },
                   toActor("\033[33mHeard.")},
       }) {
    const harness::ScopedHandler probe({"PROBE"}, n.run);
    // Removing the file of the previous case makes the later existence check prove that this case
    // saved.
    std::filesystem::remove(File());
    World::Parse(bob, "probe");
    EXPECT_EQ(world.Output(bob), n.read) << n.label;
    EXPECT_TRUE(std::filesystem::exists(File())) << n.label;
  }
  EXPECT_EQ(world.Output(alice), "");
}

TEST_F(SaveTest, ARoundRunAgainForAnotherLockSavesOnce) {
  const attr::ThingPtr yard = world.Location("The yard");
  const harness::ScopedHandler probe({"PROBE"}, [&yard](state& s) {
    s.script(true, false, false, "SAVE");
    // The first round lacks the yard's lock, asks for it and returns, and the command is then run
    // again from the top. SAVE is thus called in both rounds, but only the round that completes
    // may count: one report and one log line.
    if (!s.CanLock(&World::InventoryOf(yard))) {
      s.AddLock(&World::InventoryOf(yard));
      return;
    }
    s.msg.Actor->SendInfo("Done.");
  });
  World::Parse(bob, "probe");
  EXPECT_EQ(world.Output(bob),
            "\033[32mYou have been saved.\n\033[33mDone.\n" + std::string(prompt));
  EXPECT_THAT(log.Messages(), ElementsAre("Player saved: " + account + ".kvz"));
}

// Lets writes to any file grow only to `bytes` while it lives; SIGXFSZ is ignored, so a write
// past the limit fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // The signal is ignored before the limit is lowered, so no write can meet the limit while the
    // signal would still end the process.
    signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit changes. The hard limit stays as it was, so an unprivileged process can
    // raise the soft one again afterwards.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the signal handler returns, the reverse of the constructor's
    // order, for the same reason.
    setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, signal_);
  }
  // A copy would restore the process-wide settings a second time, possibly while another limit is
  // in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t signal_ = SIG_DFL;
};

TEST_F(SaveTest, AFailedSaveLeavesThePreviousFileAsItWas) {
  // A complete older file, compared byte for byte after each failure.
  const std::string previous = "Account: " + account + "\n%%\nName: Bob\n";
  struct fault {
    std::string label;
    std::function<void()> arrange;
    std::function<std::string()> logged;
    bool finalIsDirectory = false;
  };
  // Three stages of a save are made to fail: a directory in the temporary file's place stops the
  // open, a directory under the final name stops the rename, and a size limit stops the write
  // partway. Each must log its own reason, while the player gets the same general error.
  for (const fault& f : {
           fault{
               "the temporary file cannot be opened",
               [&] { std::filesystem::create_directory(Temporary()); },
               [&] { return "Error saving player: " + Temporary().string() + ", Is a directory"; }},
           fault{"the final name cannot be replaced",
                 [&] {
                   std::filesystem::remove(File());
                   dir.Write("players/" + File().filename().string() + "/inside", "kept");
                 },
                 [&] {
                   return "Error renaming save file: " + Temporary().string() + ", " +
                          File().string() + ", Is a directory";
                 },
                 true},
           fault{
               "the disk fills up during the write", [] {},
               [&] { return "Error saving player: " + Temporary().string() + ", File too large"; }},
       }) {
    // Each case starts from an empty directory holding just the previous file, so the obstacles of
    // one case do not reach the next.
    std::filesystem::remove_all(players);
    std::filesystem::create_directories(players);
    dir.Write("players/" + File().filename().string(), previous);
    f.arrange();
    log.Clear();
    {
      // The cap applies only to the case whose label contains "disk"; 100 bytes are too few for
      // bob's records. The inner scope ends it before the results are checked.
      const FileSizeLimit limit(f.label.find("disk") != std::string::npos ? 100 : RLIM_INFINITY);
      World::Parse(bob, "save");
    }
    EXPECT_EQ(world.Output(bob), failed) << f.label;
    EXPECT_THAT(log.Messages(), ElementsAre(f.logged())) << f.label;
    // In this case the final name is a directory, so the file inside it is what must have
    // survived.
    if (f.finalIsDirectory) {
      EXPECT_EQ(ReadFile(File() / "inside"), "kept") << f.label;
    } else {
      EXPECT_EQ(ReadFile(File()), previous) << f.label;
    }
    // The check is for a regular file because the first case has put a directory under this name
    // itself.
    EXPECT_FALSE(std::filesystem::is_regular_file(Temporary()))
        << f.label << ": nothing left behind";
  }
}

// Two saves of one player run side by side once their commands let go of the locks (its own
// SAVE, and the QUIT of a blow that kills it): the records taken later are the ones kept,
// whichever write comes last, and every write of one file is whole.
TEST_F(SaveTest, TheRecordsTakenLaterWinWhicheverWriteRunsLast) {
  Carry(bob, named("a lamp"));
  // The earlier records hold only the lamp and the later ones the crown as well. Each stamp is
  // taken right after its records, so the order of the stamps follows the order of the snapshots.
  const recordjar::Jar earlier = playerfile::RecordsOf(*bob);
  const std::uint64_t earlierStamp = playerfile::TakeStamp();
  Carry(bob, named("a crown"));
  const recordjar::Jar later = playerfile::RecordsOf(*bob);
  const std::uint64_t laterStamp = playerfile::TakeStamp();

  const auto names = [this] {
    std::vector<std::string> found;
    for (const recordjar::Record& r : Saved()) found.emplace_back(r.Value("NAME"));
    return found;
  };
  ASSERT_TRUE(playerfile::Write(later, laterStamp));
  // The older records arrive last. The call still reports success, but the crown must remain in
  // the file, so the older stamp has not replaced newer content.
  EXPECT_TRUE(playerfile::Write(earlier, earlierStamp));
  EXPECT_THAT(names(), ElementsAre("", "Bob", "a lamp", "a crown"));

  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&] {
      // Eight threads write twenty times each, 160 writes to one file, while bob himself stays
      // unchanged. Every write therefore carries the same things, and a mixed or cut-off file
      // would show up in the names read after the join.
      for (int i = 0; i < 20; ++i) EXPECT_TRUE(playerfile::Write(playerfile::RecordsOf(*bob)));
    });
  }
  for (std::thread& w : writers) w.join();
  EXPECT_THAT(names(), ElementsAre("", "Bob", "a lamp", "a crown"));
  EXPECT_FALSE(std::filesystem::exists(Temporary()));
}

TEST_F(SaveTest, AnAccountThatNamesNoFileIsNotWritten) {
  // The bad accounts are an empty one, a path leading upwards, one of 32 characters with capital
  // letters, and one of 32 characters ending in a slash. The last two show that the right length
  // is not enough.
  for (const std::string bad : {"", "../../outside", "0123456789ABCDEF0123456789ABCDEF",
                                "0123456789abcdef0123456789abcde/"}) {
    attr::FindPlayer(*bob).SetAccountRecord({bad, "digest", "salt", {}, {}});
    log.Clear();
    World::Parse(bob, "save");
    EXPECT_EQ(world.Output(bob), failed) << bad;
    EXPECT_THAT(log.Messages(), ElementsAre(HasSubstr("not a file identifier"))) << bad;
  }
  EXPECT_TRUE(std::filesystem::is_empty(players));
  // The one entry left in the test's directory is the players directory itself, so nothing was
  // written beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace cmd::handlers
