#pragma once
// Starts a built server program as its own process for a test: its data directory `dir`,
// its log (standard error) in the file `log`, its standard output discarded so that a process
// left over never holds the test runner's output open.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace comms::fixture {

// The process started, or -1.
inline pid_t SpawnServer(const std::filesystem::path& program, const std::filesystem::path& dir,
                         const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env = {"BRENMOR_DIR=" + dir.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("BRENMOR_DIR=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace comms::fixture
