// loadgen: a load generator for the brenmor server. It speaks the server's protocol from the
// outside, as players do, over many connections on a few threads, and measures the round
// trip of every command; --echo-server gives the loopback floor to compare with. See
// --help for the options.

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "client.h"
#include "echo.h"
#include "options.h"
#include "selftest.h"

namespace {

// 10,000 connections need as many descriptors: the soft limit goes up to the hard one.
void raiseFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace

int main(int argc, char** argv) {
  loadgen::Options options;
  if (const auto problem = loadgen::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "loadgen: %s\n(loadgen --help lists the options)\n", problem->c_str());
    return 2;
  }
  if (options.help) {
    const std::string_view help = loadgen::HelpText();
    std::fwrite(help.data(), 1, help.size(), stdout);
    return 0;
  }
  if (options.selfTest) return loadgen::RunSelfTest();

  // A peer that closes while a write is under way is an error to count, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  raiseFileLimit();
  if (options.echoPort) return loadgen::RunEcho(options);
  return loadgen::RunClient(options);
}
