/*
 * Runs fixed inputs with known answers through Histogram and PromptScanner. Each comparison goes
 * through check, which counts what fails in the shared `failures` and carries on, so one run
 * reports every broken check; RunSelfTest turns the count into the exit status.
 */
#include "selftest.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "histogram.h"
#include "scanner.h"

namespace loadgen {
namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "self-test failed: %s\n", what);
}

// A new scanner for each call, so no half-read escape or telnet command leaks from one check into
// the next.
std::size_t prompts(std::string_view bytes) {
  PromptScanner scan;
  return scan.Feed(bytes);
}

// Every split of `bytes` into two reads finds the same prompts as one read.
bool splitsAgree(std::string_view bytes) {
  const std::size_t whole = prompts(bytes);
  // The cut includes both ends, where one of the two parts is empty: 10 bytes give 11 splits.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    PromptScanner scan;
    const std::size_t found = scan.Feed(bytes.substr(0, cut)) + scan.Feed(bytes.substr(cut));
    if (found != whole) return false;
  }
  return true;
}

void histogram() {
  // Buckets are contiguous and ordered: each starts where the one before ends.
  bool contiguous = true;
  for (std::size_t i = 1; i < Histogram::bucketCount; ++i) {
    if (Histogram::Lowest(i) != Histogram::Lowest(i - 1) + Histogram::Width(i - 1))
      contiguous = false;
  }
  check(contiguous, "histogram buckets are contiguous");

  // A value lands in the bucket that holds it, and the bucket is narrow.
  bool placed = true;
  bool narrow = true;
  // The values 1, 10, 37, 118, 361, 1090, 3277 and so on cross both the exact and the logarithmic
  // buckets. 3277, for one, lands in the bucket that starts at 3276 and is 2 wide. The loop stops
  // below 2^40, since larger values share the top bucket and would not lie within its bounds.
  for (std::uint64_t v = 1; v < (std::uint64_t{1} << 40); v = v * 3 + 7) {
    const std::size_t i = Histogram::Index(v);
    if (v < Histogram::Lowest(i) || v >= Histogram::Lowest(i) + Histogram::Width(i)) placed = false;
    // The floor of 1024 lets small values pass: their buckets are 1 wide, which is more than
    // 1/1024 of them.
    if (Histogram::Width(i) * 1024 > std::max<std::uint64_t>(v, 1024)) narrow = false;
  }
  check(placed, "histogram places values in their bucket");
  check(narrow, "histogram buckets are within 1/1024 of their values");
  check(Histogram::Index(~std::uint64_t{0}) == Histogram::bucketCount - 1,
        "histogram keeps huge values in the top bucket");

  Histogram h;
  check(h.Quantile(0.5) == 0 && h.Max() == 0 && h.Min() == 0, "empty histogram answers 0");
  // All below 2048, so each value has its own bucket and the quantiles can be compared exactly:
  // ceil(0.5 * 1000) asks for the 500th smallest, which is 500.
  for (std::uint64_t v = 1; v <= 1000; ++v) h.Record(v);
  check(h.Count() == 1000, "histogram counts");
  check(h.Quantile(0.5) == 500, "median of 1..1000 is 500");
  check(h.Quantile(0.99) == 990, "p99 of 1..1000 is 990");
  check(h.Quantile(1.0) == 1000 && h.Max() == 1000 && h.Min() == 1, "extremes of 1..1000");
  check(h.Mean() == 500.5, "mean of 1..1000");

  Histogram big;
  big.Record(1'234'567);  // 1.234567 ms
  // The bucket starts at 1,233,920 and is 1,024 wide, so its middle is 1,234,432; the clamp to the
  // only value recorded then gives 1,234,567.
  const std::uint64_t q = big.Quantile(0.5);
  check(q >= 1'233'567 && q <= 1'235'567, "a millisecond is known to a microsecond");
  Histogram merged;
  merged.Merge(h);
  merged.Merge(big);
  check(merged.Count() == 1001 && merged.Max() == 1'234'567 && merged.Min() == 1, "merge");
}

void scanner() {
  check(prompts("Enter your account ID:\033[35m>") == 1, "the prompt before the game");
  check(prompts("You are here.\r\n\033[35mH:\033[32m30\033[35m>") == 1, "the short game prompt");
  check(prompts("You are here.\r\n\033[35mHealth: \033[33m12\033[35m/30 >") == 1,
        "the long game prompt");
  check(prompts("ok\r\n\033[35m>ok\r\n\033[35m>ok\r\n\033[35m>") == 3, "answers back to back");
  check(prompts("a > b\r\n\033[32mgreen > text\033[0m") == 0, "a '>' in text is no prompt");
  check(prompts("\033[35mmagenta\r\nthen > on the next line") == 0, "a line break ends magenta");
  check(prompts("\033[35mx\033[0m>") == 0, "another escape ends magenta");
  check(prompts("\033[35") == 0, "half an escape is nothing yet");

  // Telnet: commands are skipped, and GA or EOR end a prompt unless a '>' already did.
  const std::string iac = "\xff";
  check(prompts(iac + "\xfb\x01" + iac + "\xfd\x03" + "\033[35m>") == 1, "options are skipped");
  // The four bytes matched before the option stay counted while it is skipped, so the "m"
  // completes the escape.
  check(prompts("\033[35" + iac + "\xfb\x01" + "m>") == 1, "an option inside the escape");
  // The doubled 255 inside is data and must not end the subnegotiation; only 255 followed by 240
  // does.
  check(prompts(iac + "\xfa\x18\x01" + iac + iac + "x" + iac + "\xf0" + "\033[35m>") == 1,
        "subnegotiation is skipped");
  check(prompts("text" + iac + "\xf9") == 1, "GA ends a prompt");
  check(prompts("text" + iac + "\xef") == 1, "EOR ends a prompt");
  check(prompts("\033[35m>" + iac + "\xf9") == 1, "GA after a prompt is not counted twice");
  check(prompts(iac + "\xf9") == 0, "GA alone ends nothing");

  PromptScanner collect;
  std::string text;
  collect.Feed(std::string("a") + iac + iac + "b" + iac + "\xfb\x01" + "c", &text);
  // The literal is in two pieces because b and c are hex digits and would be read as part of the
  // \xff escape.
  check(text ==
            "a\xff"
            "bc",
        "collected text keeps IAC IAC as one 255 and drops commands");

  check(splitsAgree("Welcome\r\n\033[35mH:\033[32m30\033[35m>"), "split game prompt");
  check(splitsAgree("x" + iac + "\xfa\x01" + iac + "\xf0\033[35m>" + iac + "\xf9"), "split telnet");
  check(splitsAgree("ok\r\n\033[35m>ok\r\n\033[35m>"), "split answers");
}

}  // namespace

// `failures` is not reset here, so a second call would still count the failures of the first.
int RunSelfTest() {
  histogram();
  scanner();
  if (failures == 0) std::printf("self_test: ok\n");
  return failures == 0 ? 0 : 1;
}

}  // namespace loadgen
