// A login and the saves of its account that are still under way: a player who dies, leaves and
// logs in again before the death's save is written must play the file as the death left it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "frontend/fixture.h"
#include "playerfile/file.h"
#include "playerfile/test_hooks.h"
#include "recordjar/recordjar.h"

namespace frontend {
namespace {

using namespace fixture;
using namespace std::chrono_literals;

using LoginOrderTest = FrontendTest;

TEST_F(LoginOrderTest, ALoginWaitsForTheSavesOfItsAccountUnderWay) {
  WriteAccount("bob account", "bob password", "Name: Bob\nRef: #P\n");
  // A save whose records are taken (as a killing blow takes them, under its locks) and not yet
  // written: here the player is renamed, so that the file the login plays tells which it read.
  const recordjar::Jar before = JarOf("bob account");
  ASSERT_EQ(before.size(), 2U);
  const recordjar::Record& account = before.front();
  const recordjar::Jar later = {
      {{"account", account.Value("ACCOUNT")},
       {"password", account.Value("PASSWORD")},
       {"salt", account.Value("SALT")},
       {"created", account.Value("CREATED")}},
      {{"name", "Robert"}, {"ref", "#P"}}};
  auto pending = std::make_unique<playerfile::PendingSave>(later);

  std::atomic<bool> waiting{false};
  playerfile::test_hooks::SetOnWaitForSaves([&] { waiting.store(true); });
  auto c = Connect();
  c->Say("bob account");
  std::atomic<bool> done{false};
  std::string welcome;
  std::thread login([&] {
    welcome = c->Say("bob password");
    done.store(true);
  });
  // The login either waits for the save or is over already; the save is written only then, so
  // a login that does not wait has read the file from before it.
  const auto guard = std::chrono::steady_clock::now() + 60s;
  while (!waiting.load() && !done.load() && std::chrono::steady_clock::now() < guard) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(done.load()) << "the login did not wait for the save";
  EXPECT_TRUE(playerfile::Write(later, pending->Stamp()));
  pending.reset();
  login.join();
  playerfile::test_hooks::SetOnWaitForSaves(nullptr);
  EXPECT_NE(welcome.find("Welcome back Robert!"), std::string::npos) << welcome;
}

}  // namespace
}  // namespace frontend
