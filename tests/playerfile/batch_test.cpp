// A restart's batch of saves: no file is replaced before Commit, which replaces them all with
// whole new files; a batch given up, or one that fails, leaves the old files as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/config.h"
#include "config/testing.h"
#include "playerfile/file.h"
#include "support/temp_dir.h"

namespace playerfile {
namespace {

const std::string alice(32, 'a');
const std::string bob(32, 'b');

recordjar::Jar jarOf(const std::string& account, const std::string& name) {
  return {recordjar::Record{{"account", account}}, recordjar::Record{{"name", name}}};
}

class BatchTest : public ::testing::Test {
 protected:
  BatchTest() {
    config::ResetDefaults();
    config::Server.DataDir = dir.Path().string();
    std::filesystem::create_directories(dir.Path() / "players");
  }
  ~BatchTest() override { config::ResetDefaults(); }

  static std::string nameIn(const std::string& account) {
    std::ifstream in(Path(account), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const recordjar::Jar jar = recordjar::Read(std::string_view(bytes.str()), "description");
    return jar.size() < 2 ? "" : std::string(jar[1].Value("NAME"));
  }
  static bool temporaryLeft(const std::string& account) {
    return std::filesystem::exists(Path(account, ".restart.tmp"));
  }

  testing_support::TempDir dir;
};

TEST_F(BatchTest, FilesAreReplacedOnlyAtCommitAndAllTogether) {
  ASSERT_TRUE(Write(jarOf(alice, "Old Alice")));
  const std::uint64_t before = TakeStamp();
  Batch batch;
  {
    const Batch::Scope joined(batch);
    EXPECT_TRUE(Write(jarOf(alice, "New Alice")));
    EXPECT_TRUE(Write(jarOf(bob, "Bob")));
  }
  EXPECT_TRUE(batch.Holds(alice, before));
  EXPECT_FALSE(batch.Holds(alice, TakeStamp()));
  EXPECT_EQ(nameIn(alice), "Old Alice");
  EXPECT_TRUE(Absent(bob));
  // A save outside the scope is an ordinary one, even while the batch lives.
  const std::string carol(32, 'c');
  EXPECT_TRUE(Write(jarOf(carol, "Carol")));
  EXPECT_EQ(nameIn(carol), "Carol");

  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(nameIn(alice), "New Alice");
  EXPECT_EQ(nameIn(bob), "Bob");
  EXPECT_FALSE(temporaryLeft(alice));
  EXPECT_FALSE(temporaryLeft(bob));
  EXPECT_FALSE(WrittenSince(alice, TakeStamp()));
}

TEST_F(BatchTest, ABatchGivenUpLeavesTheOldFilesAndNoCopies) {
  ASSERT_TRUE(Write(jarOf(alice, "Old Alice")));
  {
    Batch batch;
    const Batch::Scope joined(batch);
    EXPECT_TRUE(Write(jarOf(alice, "New Alice")));
    EXPECT_TRUE(temporaryLeft(alice));
  }
  EXPECT_EQ(nameIn(alice), "Old Alice");
  EXPECT_FALSE(temporaryLeft(alice));
}

TEST_F(BatchTest, ASaveOfLaterRecordsMeanwhileIsKept) {
  Batch batch;
  const std::uint64_t earlier = TakeStamp();
  {
    const Batch::Scope joined(batch);
    EXPECT_TRUE(Write(jarOf(alice, "Alice at the restart"), earlier));
  }
  EXPECT_TRUE(Write(jarOf(alice, "Alice later")));
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(nameIn(alice), "Alice later");
  EXPECT_FALSE(temporaryLeft(alice));
}

TEST_F(BatchTest, AFileThatCannotBeReplacedFailsTheCommit) {
  ASSERT_TRUE(Write(jarOf(alice, "Old Alice")));
  std::filesystem::create_directory(Path(bob));  // a rename cannot replace a directory
  Batch batch;
  {
    const Batch::Scope joined(batch);
    EXPECT_TRUE(Write(jarOf(alice, "New Alice")));
    EXPECT_TRUE(Write(jarOf(bob, "Bob")));
  }
  EXPECT_FALSE(batch.Commit());
  // What was renamed holds its new records whole; what was not stays as it was.
  EXPECT_EQ(nameIn(alice), "New Alice");
  EXPECT_TRUE(std::filesystem::is_directory(Path(bob)));
}

}  // namespace
}  // namespace playerfile
