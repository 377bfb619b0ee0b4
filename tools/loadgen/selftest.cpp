/*
 * Checks the histogram, the prompt and token scanner, the matching of answers to commands and the
 * web wire, all on fixed input without a network. The groups build their own objects and share
 * only the failure count, so their order does not matter, and a failed check does not stop the
 * ones after it. Times are plain numbers passed in by the tests, which makes round trips exact.
 * The exit status comes from the failure count at the end.
 */
#include "selftest.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "answers.h"
#include "histogram.h"
#include "scanner.h"
#include "web_link.h"

namespace loadgen {
namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "self-test failed: %s\n", what);
}

std::size_t prompts(std::string_view bytes) {
  PromptScanner scan;
  return scan.Feed(bytes);
}

// Every split of `bytes` into two reads finds the same prompts as one read.
bool splitsAgree(std::string_view bytes) {
  const std::size_t whole = prompts(bytes);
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
  // Starts at 1 because each bucket is compared with the one before it: a gap or an overlap would
  // make the two sums differ.
  for (std::size_t i = 1; i < Histogram::bucketCount; ++i) {
    if (Histogram::Lowest(i) != Histogram::Lowest(i - 1) + Histogram::Width(i - 1))
      contiguous = false;
  }
  check(contiguous, "histogram buckets are contiguous");

  // A value lands in the bucket that holds it, and the bucket is narrow.
  bool placed = true;
  bool narrow = true;
  // Roughly tripling each time (1, 10, 37, 118...) covers the range up to 2^40 with two dozen
  // values, few of them round.
  for (std::uint64_t v = 1; v < (std::uint64_t{1} << 40); v = v * 3 + 7) {
    const std::size_t i = Histogram::Index(v);
    if (v < Histogram::Lowest(i) || v >= Histogram::Lowest(i) + Histogram::Width(i)) placed = false;
    // Below 1024 the limit stays at 1024, since a bucket cannot be narrower than one. A value of
    // 1500 still needs width 1, as 2 * 1024 is more than 1500.
    if (Histogram::Width(i) * 1024 > std::max<std::uint64_t>(v, 1024)) narrow = false;
  }
  check(placed, "histogram places values in their bucket");
  check(narrow, "histogram buckets are within 1/1024 of their values");
  check(Histogram::Index(~std::uint64_t{0}) == Histogram::bucketCount - 1,
        "histogram keeps huge values in the top bucket");

  Histogram h;
  check(h.Quantile(0.5) == 0 && h.Max() == 0 && h.Min() == 0, "empty histogram answers 0");
  for (std::uint64_t v = 1; v <= 1000; ++v) h.Record(v);
  check(h.Count() == 1000, "histogram counts");
  // The width rule above leaves values this small a bucket of their own, so the quantiles are
  // compared exactly, while the large value below gets a tolerance.
  check(h.Quantile(0.5) == 500, "median of 1..1000 is 500");
  check(h.Quantile(0.99) == 990, "p99 of 1..1000 is 990");
  check(h.Quantile(1.0) == 1000 && h.Max() == 1000 && h.Min() == 1, "extremes of 1..1000");
  check(h.Mean() == 500.5, "mean of 1..1000");

  Histogram big;
  big.Record(1'234'567);  // 1.234567 ms
  const std::uint64_t q = big.Quantile(0.5);
  // The bounds lie 1,000 ns on either side of the recorded value.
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
  // The green sequence matches the magenta one for three bytes and fails at the '2', so the '>'
  // after it finds no magenta set.
  check(prompts("a > b\r\n\033[32mgreen > text\033[0m") == 0, "a '>' in text is no prompt");
  check(prompts("\033[35mmagenta\r\nthen > on the next line") == 0, "a line break ends magenta");
  // The escape byte alone ends magenta, before the scanner knows which sequence it begins.
  check(prompts("\033[35mx\033[0m>") == 0, "another escape ends magenta");
  check(prompts("\033[35") == 0, "half an escape is nothing yet");

  // Telnet: commands are skipped, and GA or EOR end a prompt unless a '>' already did.
  const std::string iac = "\xff";
  check(prompts(iac + "\xfb\x01" + iac + "\xfd\x03" + "\033[35m>") == 1, "options are skipped");
  // Telnet bytes leave the escape match untouched: four of its five bytes are matched before the
  // option, and the 'm' after it completes them.
  check(prompts("\033[35" + iac + "\xfb\x01" + "m>") == 1, "an option inside the escape");
  // The doubled IAC inside is data and must not end the subnegotiation; only IAC SE does, so the
  // 'x' is still skipped.
  check(prompts(iac + "\xfa\x18\x01" + iac + iac + "x" + iac + "\xf0" + "\033[35m>") == 1,
        "subnegotiation is skipped");
  check(prompts("text" + iac + "\xf9") == 1, "GA ends a prompt");
  check(prompts("text" + iac + "\xef") == 1, "EOR ends a prompt");
  // The '>' has already cleared the pending mark, and GA counts only when text has arrived since
  // the last prompt.
  check(prompts("\033[35m>" + iac + "\xf9") == 1, "GA after a prompt is not counted twice");
  check(prompts(iac + "\xf9") == 0, "GA alone ends nothing");

  PromptScanner collect;
  std::string text;
  // The literal is cut before the "c" because a hex escape takes in every hex digit that follows
  // it; "\x01c" would be one character.
  collect.Feed(std::string("a") + iac + iac + "b" + iac + "\xfb\x01" + "c", &text);
  check(text ==
            "a\xff"
            "bc",
        "collected text keeps IAC IAC as one 255 and drops commands");

  check(splitsAgree("Welcome\r\n\033[35mH:\033[32m30\033[35m>"), "split game prompt");
  check(splitsAgree("x" + iac + "\xfa\x01" + iac + "\xf0\033[35m>" + iac + "\xf9"), "split telnet");
  check(splitsAgree("ok\r\n\033[35m>ok\r\n\033[35m>"), "split answers");
}

// The deliveries that `bytes` holds, read by a scanner of `tag`: the token's number for each,
// or -1 where it held none.
std::vector<std::int64_t> tokens(const std::string& tag, std::string_view bytes) {
  PromptScanner scan(tag);
  std::vector<std::int64_t> out;
  scan.Scan(bytes, nullptr, [&out](const Delivery& d) {
    // -1 cannot be mistaken for a number: the scanner accepts 18 digits at most, which fit a
    // signed 64-bit integer.
    out.push_back(d.tokened ? static_cast<std::int64_t>(d.number) : -1);
  });
  return out;
}

// Every split of `bytes` into two reads finds the same tokens as one read.
bool tokenSplitsAgree(const std::string& tag, std::string_view bytes) {
  const std::vector<std::int64_t> whole = tokens(tag, bytes);
  // Both ends are included, so an empty read before or after the data must change nothing either.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    PromptScanner scan(tag);
    std::vector<std::int64_t> found;
    const auto note = [&found](const Delivery& d) {
      found.push_back(d.tokened ? static_cast<std::int64_t>(d.number) : -1);
    };
    // Both reads go through the same scanner, in order, because a half-matched tag or number is
    // carried from the first to the second.
    scan.Scan(bytes.substr(0, cut), nullptr, note);
    scan.Scan(bytes.substr(cut), nullptr, note);
    if (found != whole) return false;
  }
  return true;
}

// Ends in both '>' and GA, yet makes one delivery, so each use of it in the tests below adds
// exactly one.
const std::string prompt = "\r\n\033[35mH:\033[32m30\033[35m>\xff\xf9";

void lines() {
  const std::string tag = MakeTag(123456789, 42);
  bool shaped = tag.size() == 13 && tag.starts_with("ZQ");
  // Starts after the first letter: the scanner relies on 'Z' appearing nowhere else in a tag,
  // since a failed match can restart only there.
  for (std::size_t i = 1; i < tag.size(); ++i) {
    if (tag[i] < 'A' || tag[i] > 'Y') shaped = false;
  }
  check(shaped, "a tag is ZQ and eleven letters from A to Y");
  // The last pair compares connection 0 with connection 25^5 - 1 = 9,765,624, so the tags must
  // stay distinct over a wide range of connections.
  check(MakeTag(1, 0) != MakeTag(1, 1) && MakeTag(1, 0) != MakeTag(2, 0) &&
            MakeTag(1, 25 * 25 * 25 * 25 * 25 - 1) != MakeTag(1, 0),
        "tags differ by run and by connection");

  const Command marked = Compile("look", "examine %t");
  std::string line;
  marked.Line(tag, 17, line);
  // Here plain is 1, for the answer to "look" itself, which comes without a token before the
  // marker's answer. Below it is 0, as the command's own answer carries the token.
  check(line == "look\r\nexamine " + tag + "17\r\n" && marked.plain == 1,
        "a command without %t goes with the marker after it");
  const Command carried = Compile("say %t now", "examine %t");
  carried.Line(tag, 3, line);
  check(line == "say " + tag + "3 now\r\n" && carried.plain == 0,
        "a command with %t carries the token itself");
}

void tokenScanner() {
  const std::string tag = MakeTag(7, 3);
  const std::string other = MakeTag(7, 4);
  const std::string iac = "\xff";
  using Found = std::vector<std::int64_t>;
  check(tokens(tag, "\033[31mYou see no '" + tag + "17' to examine." + prompt) == Found{17},
        "the marker's answer holds the token");
  check(tokens(tag, "You say: " + tag + "5\033[35m>") == Found{5}, "a token right before a prompt");
  // GA never reaches the token search as text, so the end of the delivery has to close the number.
  check(tokens(tag, "You say: " + tag + "5" + iac + "\xf9") == Found{5}, "a token right before GA");
  check(tokens(tag, "Loadb says: " + other + "17" + prompt) == Found{-1},
        "another connection's token is none of ours");
  check(tokens(tag, "You see no '" + tag + "' here." + prompt) == Found{-1},
        "a tag without a number is no token");
  // Nineteen digits, one more than the scanner takes: the last one makes it drop the whole match
  // instead of keeping a cut number.
  check(tokens(tag, tag + "1234567890123456789" + prompt) == Found{-1},
        "a number too long for a command is no token");
  // The second 'Z' fails against the 'Q' but counts as a new first letter, and so does the 'Z'
  // that follows five matched letters. Forgetting to restart there would lose the real token.
  check(tokens(tag, "ZZ" + tag.substr(0, 5) + tag + "8" + prompt) == Found{8},
        "a token after a false start");
  check(tokens(tag, tag.substr(0, 4) + iac + "\xfb\x01" + tag.substr(4) + "9" + prompt) == Found{9},
        "a telnet command inside a token is skipped");
  check(tokens(tag, tag + "1 and " + tag + "2" + prompt + "then" + prompt) == Found({1, -1}),
        "the first token of a delivery counts, and none carries over to the next");
  // Without a tag the search must not run at all: zero matched letters would equal the tag's
  // length, and any digits would pass for a number.
  check(tokens("", "You see no '" + tag + "1' here." + prompt) == Found{-1},
        "a scanner without a tag finds no tokens");
  // Three deliveries, holding no token, 42 and 7, the last ended by GA alone, so the cuts fall
  // inside tags, numbers, escapes and telnet commands.
  check(tokenSplitsAgree(tag, "Bob says: hi" + prompt + "You see no '" + tag + "42' here." +
                                  prompt + tag + "7" + iac + "\xf9"),
        "split tokens");
}

// A player of the game as the client runs one: the scanner of its tag hands each delivery
// to its answers, and every read comes at a time of its own.
struct Player {
  // The scanner copies the member, not the moved-from parameter; this works because tag is
  // declared before scan and so is initialized first.
  explicit Player(std::string t) : tag(std::move(t)), scan(tag) {}

  std::string tag;
  PromptScanner scan;
  Answers answers;
  std::vector<std::int64_t> roundTrips;
  std::uint64_t unsolicited = 0;
  std::uint64_t withoutToken = 0;

  // Queued and sent at the same moment, so a round trip is simply the time of the read minus `at`.
  std::uint64_t send(std::int64_t at, const Command& command) {
    const std::uint64_t number = answers.Send(at, command.plain);
    answers.Sent(number, at);
    return number;
  }
  void read(std::int64_t at, std::string_view bytes) {
    scan.Scan(bytes, nullptr, [&](const Delivery& d) {
      const Answers::Outcome o = answers.Receive(d);
      if (o.answered) roundTrips.push_back(at - o.sentAt);
      unsolicited += o.unsolicited;
      // Added up rather than counted by one, because a single token can settle many older
      // commands.
      withoutToken += o.withoutToken;
    });
  }
  std::string token(std::uint64_t number) const { return tag + std::to_string(number); }
};

void othersInTheLocation() {
  const Command look = Compile("look", "examine %t");
  const Command inv = Compile("inv", "examine %t");
  Player p(MakeTag(99, 0));
  const std::string bob = MakeTag(99, 1);
  const std::string seeNo = "\033[31mYou see no '";

  // The token at 250 ends the round trip, 250 - 100 = 150. Three deliveries came before it without
  // a token; one is the answer to "look" that plain allows for, which leaves two unsolicited.
  const std::uint64_t first = p.send(100, look);
  p.read(150, "\033[32mBob says: hello" + prompt);
  p.read(200, "\033[36mHollin Green\033[0m\r\nYou are standing on the green." + prompt);
  p.read(210, "\033[32mBob arrives." + prompt);
  p.read(250, seeNo + p.token(first) + "' to examine." + prompt);
  check(p.roundTrips == std::vector<std::int64_t>{150},
        "others' messages that come first end no round trip");
  check(p.unsolicited == 2, "others' messages while a command waits are unsolicited");

  p.read(300, "Bob starts looking around." + prompt);
  check(p.unsolicited == 3, "a message while no command waits is unsolicited");

  // Bob's own tokens, as his say repeats them, answer nothing of ours.
  const std::uint64_t second = p.send(400, inv);
  p.read(410, "Bob says: " + bob + std::to_string(second) + prompt);
  p.read(420, "You are not carrying anything." + prompt + seeNo + p.token(second) + "' here." +
                  prompt + "Bob says: " + bob + "0" + prompt);
  // The second command took 420 - 400 = 20. Bob's token at 410 and his line after ours add two to
  // the three unsolicited so far.
  check(p.roundTrips == std::vector<std::int64_t>({150, 20}), "answers in one read");
  check(p.unsolicited == 5 && p.withoutToken == 0, "another's tokens are unsolicited");
  check(!p.answers.Waiting(), "nothing waits once the tokens came");
}

void answersInFlight() {
  const Command look = Compile("look", "examine %t");
  const Command say = Compile("say %t", "examine %t");
  Player p(MakeTag(5, 5));
  // Three commands wait at once. The token of b at 50 gives 50 - 10 = 40 and shows that a is over:
  // the two deliveries before it were a's plain answer and its marker's, so a counts as answered
  // without token and gets no round trip.
  const std::uint64_t a = p.send(0, look);
  const std::uint64_t b = p.send(10, say);
  const std::uint64_t c = p.send(20, look);
  p.read(30, "look's answer" + prompt);
  p.read(40, "Eh?" + prompt);  // the marker of a answered without the token
  p.read(50, "You say: " + p.token(b) + prompt);
  check(p.roundTrips == std::vector<std::int64_t>{40} && p.withoutToken == 1 && p.unsolicited == 0,
        "a token tells that the older command was answered without its own");
  p.read(60, "look's answer" + prompt);
  p.read(70, "Bob arrives." + prompt);
  p.read(80, "You see no '" + p.token(c) + "' to examine." + prompt);
  // For c the time is 80 - 20 = 60; of the two deliveries before its token one is the answer to
  // "look", the other unsolicited.
  check(p.roundTrips == std::vector<std::int64_t>({40, 60}) && p.unsolicited == 1,
        "commands in flight are answered in order");
  p.read(90, "You say: " + p.token(b) + prompt);
  p.read(95, "You see no '" + p.token(a) + "' here." + prompt);
  // Both a and b are settled by now, so their late tokens must not add a second round trip.
  check(p.unsolicited == 3 && p.roundTrips.size() == 2,
        "a token of a command no longer awaited is unsolicited");

  Answers full;
  for (std::uint64_t i = 0; i < Answers::capacity; ++i) full.Send(0, 0);
  check(full.Full(), "answers hold a limited number of commands");
  // The token of the last command settles the capacity - 1 older ones at once, all without a token
  // of their own, and leaves nothing waiting.
  const Answers::Outcome last = full.Receive({true, Answers::capacity - 1});
  check(last.answered && last.withoutToken == Answers::capacity - 1 && !full.Waiting(),
        "the newest token answers all");
}

// The web wire read as telnet: the scanner finds the same prompts and tokens in it.
void webWire() {
  const std::string tag = MakeTag(7, 1);
  std::string bytes;
  bool objects = true;
  for (const std::string_view frame :
       {R"({"echo": false})", R"({"text": "Password:\u001b[35m>"})", R"({"prompt": true})",
        R"({"echo": true})", R"({"gmcp": "Room.Info", "data": {"name": "x"}})",
        R"({"text": "You see no '\u00e9"})"}) {
    // TelnetBytes stands first so that it runs for every frame even after one has failed; the
    // other way round, && would skip it.
    objects = TelnetBytes(frame, bytes) && objects;
  }
  check(objects, "every frame of the wire is read");
  check(bytes == "\xff\xfb\x01Password:\033[35m>\xff\xf9\xff\xfc\x01You see no '\xc3\xa9",
        "text as it is, prompt as GA, echo as WILL/WONT ECHO, other data as nothing");
  check(prompts(bytes) == 1, "a text prompt and its prompt frame are one prompt");
  std::string ignored;
  // "[1]" is valid JSON but no object; both are refused before anything is appended.
  check(!TelnetBytes("not json", ignored) && !TelnetBytes("[1]", ignored) && ignored.empty(),
        "a frame that is no JSON object is refused");

  std::string answer;
  TelnetBytes(R"({"text": "You see no ')" + tag + R"(17' to examine.\r\n\u001b[35m>"})", answer);
  TelnetBytes(R"({"prompt": true})", answer);
  check(tokens(tag, answer) == std::vector<std::int64_t>{17}, "a token in a text frame");

  // The last line has no line break and is still sent, while the empty one between two breaks
  // keeps its own frame.
  const std::vector<std::string> frames = LineFrames("look\r\nexamine \"%t\"\r\n\r\nend");
  check(frames == std::vector<std::string>{R"({"line":"look"})", R"({"line":"examine \"%t\""})",
                                           R"({"line":""})", R"({"line":"end"})"},
        "each line is one frame, quotes escaped, an empty line kept");
  check(LineFrames("").empty(), "nothing sends no frame");
}

}  // namespace

int RunSelfTest() {
  histogram();
  scanner();
  lines();
  tokenScanner();
  othersInTheLocation();
  answersInFlight();
  webWire();
  if (failures == 0) std::printf("self_test: ok\n");
  return failures == 0 ? 0 : 1;
}

}  // namespace loadgen
