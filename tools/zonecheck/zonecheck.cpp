// zonecheck [--lint] [DIR]: loads the zones and the help topics of data directory DIR
// (default "data") as the server does, writes the loaders' log to standard error and a
// one-line summary to standard output, and exits with 1 when either loader reported any
// problem in the files, else 0.
//
// With --lint it also reports, on standard output before the summary, what loads without a
// complaint but is probably a mistake (zones/lint.h), each finding with its file, its record
// and a fix. Findings do not change the exit status: some, such as a one-way passage, may be
// meant.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "attr/kinds.h"
#include "help/topics.h"
#include "log/log.h"
#include "zones/lint.h"
#include "zones/world.h"

int main(int argc, char** argv) {
  bool lint = false;
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--lint") {
      lint = true;
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() > 1 || (!args.empty() && args.front().starts_with("--"))) {
    std::fputs("usage: zonecheck [--lint] [DIR]\n", stderr);
    return 2;
  }
  const std::filesystem::path dir = args.empty() ? "data" : std::filesystem::path(args.front());

  logging::SetFormat(logging::Format::Short);
  std::size_t problems = 0;
  // The zone loader's problems are told by its lines; the help loader counts its own.
  bool countLines = true;
  logging::SetSink([&problems, &countLines](std::string_view line, std::size_t prefixLength) {
    std::string_view message = line.substr(prefixLength);
    if (message.ends_with('\n')) message.remove_suffix(1);
    if (countLines && zones::IsProblem(message)) ++problems;
    std::fwrite(line.data(), 1, line.size(), stderr);
  });

  attr::RegisterKinds();
  const auto world = zones::LoadFrom(dir);
  countLines = false;
  problems += help::LoadFrom(dir).problems;
  std::string findings;
  if (lint) {
    const std::vector<zones::LintFinding> found = zones::Lint(dir);
    for (const zones::LintFinding& f : found) {
      const std::string text = zones::LintText(f);
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    findings = ", " + std::to_string(found.size()) + " lint findings";
  }
  std::printf("%zu zones, %zu locations, %zu placed Things, %zu problems%s\n", world->zones.size(),
              world->LocationCount(), world->PlacedCount(), problems, findings.c_str());
  return problems == 0 ? 0 : 1;
}
