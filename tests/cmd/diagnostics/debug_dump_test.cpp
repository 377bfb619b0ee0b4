// #DEBUG and the dump commands through the engine: the fixed refusals, each profile really
// started and stopped with its file written in a working directory of the test's own, and
// dumps of Things in every state.

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "attr/alias.h"
#include "attr/held_locks.h"
#include "cmd/command_fixture.h"
#include "config/config.h"
#include "config/testing.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "text/tree/tree.h"
#include "threads/blocking.h"

namespace cmd::diagnostics {
namespace {

using namespace command_fixture;
using harness::World;

// Reads the file's bytes unchanged. A file that cannot be opened gives an empty string, so a check
// that the text is not empty also checks that the file is there.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class DebugTest : public ::testing::Test {
 protected:
  DebugTest() {
    // The configuration is shared by the whole process. It is set back to its defaults first and
    // debugging allowed after that, as the reset would undo it.
    config::ResetDefaults();
    config::Debug.AllowDebug = true;
  }
  ~DebugTest() override {
    // The profiles belong to the process: none stays running for the next test.
    for (const char* p : {"cpuprof", "memprof", "blockprof"}) {
      // Whatever bears the report's name goes first: a test may leave a directory there, and a
      // profile whose report cannot be written stays running.
      std::filesystem::remove_all(dir.Path() / p);
      // A profile that was not started only answers with a refusal, so stopping all three does no
      // harm. The members still exist while this body runs.
      RunLine(alice, std::string("#debug ") + p + " stop");
    }
    // Comes after the stops, because they need the debug commands to be allowed.
    config::ResetDefaults();
  }

  // Runs `line` for Alice and answers what she was sent.
  std::string Run(const std::string& line) {
    RunLine(alice, line);
    return world.Output(alice);
  }
  std::filesystem::path File(const char* name) const { return dir.Path() / name; }

  testing_support::LogCapture log;
  testing_support::TempDir dir;
  // Takes its path from dir, so it must be declared after it. Members are destroyed in reverse
  // order, so it also goes before the directory does.
  testing_support::ScopedCwd cwd{dir.Path()};
  World world;
  attr::ThingPtr hall = world.Location("The hall");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
};

TEST_F(DebugTest, RefusedUnlessAllowed) {
  config::Debug.AllowDebug = false;
  EXPECT_FALSE(RunLine(alice, "#debug cpuprof start").ok);
  EXPECT_EQ(world.Output(alice),
            toActor(red("#DEBUG command is not available. Server not running with configuration "
                        "option Debug.AllowDebug=true")));
  // The missing file shows that the refusal came before the profile was started.
  EXPECT_FALSE(std::filesystem::exists(File("cpuprof")));
}

TEST_F(DebugTest, EachProfileStartsAndStopsOnceAndWritesItsFile) {
  // With no sub-command the state of each profile is listed, also that of the memory profile when
  // its profiler cannot be started.
  EXPECT_EQ(Run("#debug"),
            toActor(lines({yellow("Block profile is stopped."), yellow("CPU profile is stopped."),
                           yellow("Memory profile is stopped.")})));
  struct profile {
    std::string word, name, file, begins;
  };
  // The memory profile is left out because it depends on the allocator; it has a test of its own.
  for (const profile& p :
       {profile{"cpuprof", "CPU profile", "cpuprof", ""},
        profile{"blockprof", "Block profile", "blockprof", "--- contention\n"}}) {
    EXPECT_EQ(Run("#debug " + p.word + " start"), toActor(yellow(p.name + " started.")));
    EXPECT_LOG(log, "#DEBUG: " + p.name + " started");
    // The three words mean the same, and while the profile runs each is refused without disturbing
    // it: the next command still finds it running.
    for (const char* again : {"on", "start", "run"}) {
      EXPECT_EQ(Run("#debug " + p.word + " " + again), toActor(red(p.name + " already running.")));
    }
    EXPECT_EQ(Run("#debug " + p.word), toActor(green(p.name + " is running.")));
    EXPECT_EQ(Run("#debug " + p.word + " end"), toActor(yellow(p.name + " stopped.")));
    EXPECT_LOG(log, "#DEBUG: " + p.name + " stopped");
    for (const char* again : {"off", "stop", "end"}) {
      EXPECT_EQ(Run("#debug " + p.word + " " + again), toActor(red(p.name + " not running.")));
    }
    // Read after the stop, because stopping is what completes the report.
    const std::string written = fileText(File(p.file.c_str()));
    EXPECT_FALSE(written.empty()) << p.file;
    EXPECT_TRUE(written.starts_with(p.begins)) << written;
    // Once more, from the stopped state.
    EXPECT_EQ(Run("#debug " + p.word + " run"), toActor(yellow(p.name + " started.")));
    EXPECT_EQ(Run("#debug " + p.word + " off"), toActor(yellow(p.name + " stopped.")));
  }
}

// The heap profiler comes with tcmalloc, which only a run with it preloaded has.
TEST_F(DebugTest, MemoryProfileNeedsTcmalloc) {
  // Looks the function up among the libraries loaded into this process, so the test needs no link
  // to tcmalloc.
  const bool tcmalloc = ::dlsym(RTLD_DEFAULT, "HeapProfilerStart") != nullptr;
  // A run that sets this variable promises tcmalloc. Without the assertion a failed preload would
  // pass quietly through the branch below.
  if (std::getenv("BRENMOR_TEST_TCMALLOC") != nullptr) {
    ASSERT_TRUE(tcmalloc);
  }
  if (!tcmalloc) {
    EXPECT_EQ(Run("#debug memprof start"),
              toActor(yellow("Memory profile not started, see log for details.")));
    EXPECT_LOG(log,
               "#DEBUG cannot start the heap profiler: tcmalloc is not the allocator (start the "
               "server with LD_PRELOAD=libtcmalloc.so.4)");
    // The failed start must leave the profile stopped.
    EXPECT_EQ(Run("#debug memprof"), toActor(yellow("Memory profile is stopped.")));
    return;
  }
  EXPECT_EQ(Run("#debug memprof start"), toActor(yellow("Memory profile started.")));
  // A thousand strings of 100 characters, too long to be stored inside the string objects, so
  // about 100,000 bytes are allocated while the profiler runs. They stay alive until the test
  // ends.
  const std::vector<std::string> allocated(1000, std::string(100, 'x'));
  EXPECT_EQ(Run("#debug memprof stop"), toActor(yellow("Memory profile stopped.")));
  EXPECT_TRUE(fileText(File("memprof")).starts_with("heap profile:"));
  EXPECT_EQ(Run("#debug memprof stop"), toActor(red("Memory profile not running.")));
}

TEST_F(DebugTest, HeapDumpAndOtherSubCommands) {
  EXPECT_EQ(Run("#debug heapdump"), toActor(yellow("Heap dumped.")));
  EXPECT_LOG(log, "#DEBUG: heap dumped");
  EXPECT_FALSE(fileText(File("heapdump")).empty());
  EXPECT_EQ(Run("#debug memprof loudly"), toActor(red("Memory profile, invalid action: LOUDLY")));
  // An unknown sub-command still ends with ok set, unlike the refusal when debugging is not
  // allowed. RunLine is called directly because Run does not pass ok on.
  EXPECT_TRUE(RunLine(alice, "#debug foo").ok);
  EXPECT_EQ(world.Output(alice), toActor(red("Unknown debug sub-command: FOO")));
  // The exception leaves through the engine and RunLine, neither of which swallows it. The log
  // line is written before it is thrown.
  EXPECT_THROW(RunLine(alice, "#debug panic"), std::runtime_error);
  EXPECT_LOG(log, "#DEBUG: panic forced");
}

TEST_F(DebugTest, FilesThatCannotBeWrittenAreReported) {
  // Has to be set before the dump, since it affects the mode the file is given. The fixture's
  // destructor puts it back.
  config::Server.SetPermissions = true;
  EXPECT_EQ(Run("#debug heapdump"), toActor(yellow("Heap dumped.")));
  struct stat st {};
  ASSERT_EQ(::stat(File("heapdump").c_str(), &st), 0);
  // The mask leaves out the bits for the file's type. What remains is read and write for owner and
  // group, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0660u);

  std::filesystem::remove(File("heapdump"));
  // A directory cannot be opened for writing, not even by root, whom permission bits would not
  // stop. The heap dump from above had to be removed first to free its name.
  for (const char* name : {"heapdump", "cpuprof"}) std::filesystem::create_directory(File(name));
  EXPECT_EQ(Run("#debug heapdump"), toActor(red("Heap dump not written, see log for details.")));
  EXPECT_LOG(log, "#DEBUG cannot create heapdump: Is a directory");
  EXPECT_EQ(Run("#debug cpuprof on"),
            toActor(yellow("CPU profile not started, see log for details.")));
  // As the file could not be opened, the profile must not count as running.
  EXPECT_EQ(Run("#debug cpuprof"), toActor(yellow("CPU profile is stopped.")));

  // A profile whose report cannot be written stays running, and stops once it can.
  EXPECT_EQ(Run("#debug blockprof on"), toActor(yellow("Block profile started.")));
  std::filesystem::remove(File("blockprof"));
  // The directory takes the file's place while the profile is running, so the start succeeds and
  // the failure falls on the stop.
  std::filesystem::create_directory(File("blockprof"));
  EXPECT_EQ(Run("#debug blockprof off"),
            toActor(yellow("Error stopping Block profile, see log for details.")));
  EXPECT_EQ(Run("#debug blockprof"), toActor(green("Block profile is running.")));
  // The empty directory goes, so the second stop can write its report.
  std::filesystem::remove(File("blockprof"));
  EXPECT_EQ(Run("#debug blockprof off"), toActor(yellow("Block profile stopped.")));
}

TEST_F(DebugTest, BlockProfileNamesTheCallerOfEachWait) {
  Run("#debug blockprof start");
  { const threads::BlockTimer wait("inventory lock"); }
  { const threads::BlockTimer wait("event queue"); }
  Run("#debug blockprof stop");
  const std::string report = fileText(File("blockprof"));
  // The total of the two waits above, one for each label. The lines checked next count them by
  // label, and the line feed before each makes the match begin at a line's start.
  EXPECT_NE(report.find("# Blocking profile: 2 waits"), std::string::npos) << report;
  EXPECT_NE(report.find("\n# inventory lock: 1 waits"), std::string::npos) << report;
  EXPECT_NE(report.find("\n# event queue: 1 waits"), std::string::npos) << report;
  // The program's own functions are named, those of anonymous namespaces too.
  EXPECT_NE(report.find("DebugTest_BlockProfileNamesTheCallerOfEachWait_Test::TestBody()"),
            std::string::npos)
      << report;
  // Nothing is recorded once it is stopped.
  { const threads::BlockTimer wait("inventory lock"); }
  Run("#debug blockprof start");
  // The wait just above fell between two profiles and the earlier two belong to the first, so this
  // report counts none of the three.
  Run("#debug blockprof stop");
  EXPECT_NE(fileText(File("blockprof")).find("# Blocking profile: 0 waits"), std::string::npos);
}

// Players in one place wait for each other's lock: whatever waits happen are recorded from
// their threads while the report is being written.
TEST_F(DebugTest, BlockProfileRecordsWhileCommandsContend) {
  // The players look about in the yard while Alice works from the hall, so that what she is sent
  // can be compared exactly.
  const attr::ThingPtr yard = world.Location("The yard");
  std::vector<attr::ThingPtr> players;
  for (int i = 0; i < 4; ++i) players.push_back(world.Player("Player", yard));
  Run("#debug blockprof start");
  std::vector<std::thread> threads;
  for (const attr::ThingPtr& p : players) {
    // Each thread holds its own copy of the pointer. Together the four run 1200 commands.
    threads.emplace_back([p] {
      for (int i = 0; i < 300; ++i) RunLine(p, "look");
    });
  }
  // Stops and starts again while the threads may still be running, so waits can arrive during the
  // writing of a report.
  Run("#debug blockprof stop");
  EXPECT_EQ(Run("#debug blockprof start"), toActor(yellow("Block profile started.")));
  // The threads are joined before the last stop, so the final report is written with no more waits
  // coming from them.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Run("#debug blockprof stop"), toActor(yellow("Block profile stopped.")));
  const std::string report = fileText(File("blockprof"));
  // Only the frame of the report is checked. How many waits there are depends on how the threads
  // were scheduled, and none at all is allowed.
  EXPECT_TRUE(report.starts_with("--- contention\n")) << report;
  EXPECT_NE(report.find("\n# Blocking profile: "), std::string::npos) << report;
}

class DumpTest : public ::testing::Test {
 protected:
  DumpTest() {
    config::ResetDefaults();
    config::Debug.AllowDump = true;
    // The hall needs an alias, because the dump commands find their target by alias.
    Give(hall, {attr::NewAlias({"HALL"})});
  }
  ~DumpTest() override { config::ResetDefaults(); }

  // What the dump commands draw for `t`: its own dump, 78 wide after an indent of 2.
  static std::string drawn(const attr::ThingPtr& t, std::string_view style) {
    text::tree::Tree tree;
    tree.Width = 78;
    tree.Indent = 2;
    tree.Offset = 13;
    // The characters of the style stand, in order, for the upright line, the dash, the branch, the
    // last branch and the blank.
    tree.Style = std::string(style);
    t->Dump(tree.Branch());
    return tree.Render();
  }
  std::string Run(const std::string& line) {
    RunLine(alice, line);
    return world.Output(alice);
  }

  testing_support::LogCapture log;
  World world;
  attr::ThingPtr hall = world.Location("The hall");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
};

TEST_F(DumpTest, RefusedUnlessAllowedAndWithoutATarget) {
  config::Debug.AllowDump = false;
  for (const char* word : {"#dump", "#udump", "#ldump"}) {
    // The word must be refused before its target is looked at: the hall could be found, yet ok
    // stays false.
    EXPECT_FALSE(RunLine(alice, std::string(word) + " hall").ok);
    EXPECT_EQ(world.Output(alice),
              toActor(red("The #DUMP, #UDUMP and #LDUMP commands are not available. Server not "
                          "running with configuration option Debug.AllowDump=true")));
  }
  config::Debug.AllowDump = true;
  EXPECT_EQ(Run("#dump"), toActor("What do you want to dump?"));
  // The article is not part of the alias looked for, so the message names only HAT.
  EXPECT_EQ(Run("#udump the hat"), toActor("There is nothing with alias 'HAT' to dump."));
}

TEST_F(DumpTest, FindsThingsOutOfPlayAndTheLocationItself) {
  const attr::ThingPtr ring = world.Item("a lost ring", hall, {"RING"});
  {
    // Disabling changes the inventory, so its lock is held. The block ends before the command
    // below, which works on the same location.
    const attr::HeldLocks lock(World::InventoryOf(hall));
    World::InventoryOf(hall).Disable(ring);
  }
  // Together with the ring and the hall this covers three places to search: out of play, carried
  // by the actor, and the location itself.
  const attr::ThingPtr pebble = world.Item("a pebble", alice, {"PEBBLE"});
  EXPECT_TRUE(RunLine(alice, "#dump ring").ok);
  // Drawn after the command ran. The texts can be equal, addresses included, because it is the
  // same Thing in the same process and nothing changed in between.
  const std::string ascii = drawn(ring, "|-|`\u2420");
  EXPECT_EQ(world.Output(alice), toActor(ascii));
  // Two blanks for the indent, then the corner, since the Thing is the only branch at the top.
  EXPECT_TRUE(ascii.starts_with(
      fmt::format("\u2420\u2420`-\u2420{} attr::Thing - uid: {} (\"a lost ring\")",
                  fmt::ptr(ring.get()), ring->UID())))
      << ascii;
  const std::string box = drawn(ring, "\u2502\u2500\u251c\u2514\u2420");
  EXPECT_EQ(Run("#udump ring"), toActor(box));
  EXPECT_TRUE(box.starts_with("\u2420\u2420\u2514\u2500\u2420")) << box;
  EXPECT_EQ(Run("#dump pebble"), toActor(drawn(pebble, "|-|`\u2420")));
  EXPECT_EQ(Run("#dump hall"), toActor(drawn(hall, "|-|`\u2420")));

  EXPECT_TRUE(RunLine(alice, "#ldump ring").ok);
  // The player gets no more than a prompt, because this form of the dump goes to the log.
  EXPECT_EQ(world.Output(alice), std::string(harness::prompt));
  bool logged = false;
  for (const std::string& m : log.Messages()) {
    // The line number after the file name is left out of the comparison, so edits to that file do
    // not break the test.
    logged = logged || (m.starts_with("Debug @ dump.cpp:") && m.find("(\"#LDUMP\")") != m.npos &&
                        m.find(ring->UID()) != m.npos);
  }
  EXPECT_TRUE(logged) << ::testing::PrintToString(log.Messages());
}

TEST_F(DumpTest, ThingsNestedToTheLimitOrFreedStillDump) {
  attr::ThingPtr at = world.Container("a chest", hall, {"CHEST"});
  // The hall is level 1 and the chest level 2, so the first box is level 3. Each box goes into the
  // one before, and at ends as the innermost.
  for (std::size_t level = 3; level <= attr::maxNesting; ++level) {
    at = world.Container("a box", at, {"BOX"});
  }
  const attr::ThingPtr freed = world.Item("a ghost", hall, {"GHOST"});
  // Freed but not taken out of the hall, so the dump of the hall comes across it.
  freed->Free();
  EXPECT_TRUE(RunLine(alice, "#dump hall").ok);
  const std::string dumped = world.Output(alice);
  // The innermost box is shown, so the dump was not cut short on the way down.
  EXPECT_NE(dumped.find(at->UID()), std::string::npos);
  // A freed Thing keeps its UID and has no attributes left.
  EXPECT_NE(dumped.find(fmt::format("uid: {} (\"???\")", freed->UID())), std::string::npos)
      << dumped;
  // The variable at has moved on to the innermost box, so the chest is looked up again by its
  // alias.
  EXPECT_EQ(Run("#udump chest"), toActor(drawn(World::InventoryOf(hall).Search("CHEST"),
                                               "\u2502\u2500\u251c\u2514\u2420")));
}

}  // namespace
}  // namespace cmd::diagnostics
