/*
 * Turns the command line into the Options that main acts on, and holds the text printed for
 * --help. ParseOptions looks each argument up in one of two tables: plain flags set a bool through
 * a pointer, and options with a value run a handler that checks the value and stores it. A Reader
 * carries the option's name and value into the handler and the error text back out. Both tables
 * write straight into the caller's Options, so its fields must hold their defaults before the
 * call. Checks between options come after the last argument, so the order on the command line does
 * not matter to them.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

namespace loadgen {
namespace {

// A raw string, so "\r\n\033[35m>" is printed as those very characters and no escape reaches the
// terminal. The text is tied to no table: an option or default changed in the code has to be
// changed here by hand as well. A closing parenthesis directly followed by a double quote would
// end the literal.
constexpr std::string_view help = R"(usage: loadgen [OPTION]...
Opens connections to a brenmor server, logs players in (or creates their accounts), lets them
send commands and measures the round trip of each command: from the moment its last byte was
sent to the end of the prompt that closes the answer holding its token (below). Results go to
standard output, one "name: value" line each; progress goes to standard error. Exit status 0,
1 when there were errors or unexpected disconnects, 2 when the arguments are wrong.

Where to connect
  --host ADDR           address of the server (default 127.0.0.1)
  --port N              its port (default 4001)
  --connections N       players to run (default 1)
  --threads N           threads with one event loop each; connections are spread over them
                        (default: the number of cores)
  --web                 play over the web listener's WebSocket (GET /ws at --port, the
                        server's Server.WebPort) and its JSON frames instead of telnet
  --connect-rate R      start at most R connections a second (default 0: all at once)
  --timeout S           an answer that takes longer than S seconds counts as an error and
                        the connection is closed (default 10)

Accounts
  --accounts-from DIR   log in the accounts listed in DIR/accounts.txt (written by an earlier
                        run) instead of creating new ones; one account per connection
  --accounts-to DIR     append every account created to DIR/accounts.txt, one "ID PASSWORD"
                        line each (default: the current directory)

What the players do
  --mix LIST            commands, comma-separated, sent in turn from a random starting point
                        (default "look,inv,examine me"; give directions such as
                        "look,n,s" only on purpose: players may walk out of reach); a
                        command with "%t" carries its token there ("say %t") and is sent
                        without a marker
  --marker CMD          the line sent after every other command, with its token in place of
                        "%t"; its answer must repeat the token (default "examine %t")
  --delayed-ack         acknowledge what arrives as most clients do, after the kernel's
                        delay, instead of at once; the server's Nagle algorithm then holds a
                        marker's answer up to 40 ms after its command's
  --rate R              commands per second per player, at a fixed schedule that does not
                        wait for answers (default 10); 0 sends none, the players only stay
  --poisson             with --rate: gaps drawn at random with the same mean (a Poisson
                        stream) instead of evenly spaced gaps with a random first offset
  --closed-loop         instead of --rate: send the next command as soon as the answer with
                        the last one's token has arrived
  --warmup S            seconds after everyone is in the game that are not measured
                        (default 2)
  --duration S          seconds measured after the warm-up (default 10)
  --slow-readers M      also log in M players that, once in the game, send commands but never
                        read (small receive buffer), to show that they do not hold the others
                        up; they are closed at the end and not measured
  --slow-rate R         commands per second of each slow reader (default 100)

Telnet protocols (a server with Server.Telnet)
  --gmcp                agree to GMCP at connect and ask for Char, Room and Comm.Channel
  --mccp                ask for MCCP2 compression and inflate what arrives; bytes_per_command
                        then counts the compressed bytes

Other modes
  --logins-only         measure logins only: every connection, over and over, connects, logs
                        in or creates an account, answers the menu with 0 and waits until the
                        server closes; logins completed in the measured window count
  --raw                 no login dialogue: send the command mix straight away (for the echo
                        server)
  --echo-server PORT    run a trivial server on --host PORT instead (0: any free port) that
                        answers every line at once with the line itself and "\r\n\033[35m>",
                        so that the loopback floor of this machine can be measured with the
                        same client and the same lines; prints echo_host and echo_port, runs
                        until SIGINT or SIGTERM
  --self-test           check the histogram, the prompt and token detection and the matching
                        of answers, then exit
  --help                this text

How answers are found
  Everything the server sends ends with a prompt: a '>' that follows "\033[35m" with no line
  break or other escape sequence in between; telnet commands are skipped, and a telnet GA or
  EOR ends a prompt too. What comes up to a prompt is a delivery. Messages that a player did
  not ask for (what others do in a location that is not crowded, the world's events) are
  deliveries as well, so every measured command carries a token that only its own answer
  holds: the connection's tag (ZQ and eleven letters) and the command's number. A command
  with "%t" carries it itself; any other is followed, in the same write, by the marker, whose
  answer ("You see no 'ZQ...17' to examine.") repeats it. The round trip ends with the
  delivery that holds the token; the one delivery without it before it is the command's own
  answer, and every other delivery counts in unsolicited_deliveries. A token that comes
  while older commands still wait shows that they were answered without theirs: they count
  in answers_without_token, which are errors. Every read is acknowledged at once (see
  --delayed-ack).
  With the marker every command is two lines: runs of more than 10 commands a second per
  player, --poisson and --closed-loop need Server.CommandRate: 0 in the server's
  configuration, or the server holds each player to 20 lines a second.

Numbers of seconds and rates may have fractions (--warmup 0.5).
)";

// Passes one option to its handler. name and value are views into argv, name without any "=value"
// part; a handler that returns false leaves its message in problem, which ParseOptions returns as
// it is.
struct Reader {
  std::string_view name;
  std::string_view value;
  std::string problem;

  // T is deduced from out and both bounds together, so they must agree: the int literals fit int
  // fields, while a std::uint16_t target needs T spelled out at the call. Both bounds are
  // inclusive.
  template <typename T>
  bool number(T& out, T lowest, T highest) {
    // Parsed into a local first, so out keeps its earlier value when the text is refused.
    T parsed{};
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, parsed);
    // The whole text must be the number: "10s" stops at the 's' and fails on ptr, an empty value
    // fails on ec, and so does 70000 for a 16-bit port. The range is tested as a negated "inside"
    // because from_chars accepts "nan" for a double, and NaN makes both comparisons false; testing
    // for "below or above" would let it through.
    if (ec != std::errc() || ptr != end || !(parsed >= lowest && parsed <= highest)) {
      problem = std::string(name) + ": not a number within range: " + std::string(value);
      return false;
    }
    out = parsed;
    return true;
  }
};

// Splits at commas and trims spaces around each command but keeps those inside: "look, examine
// me,,n" gives "look", "examine me" and "n". A list of nothing but commas and spaces gives an
// empty vector, which the --mix handler refuses.
std::vector<std::string> splitMix(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    // Without a comma, end is npos and substr takes all that is left, the last command.
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
    // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would never end.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view HelpText() {
  return help;
}

// Returns nothing on success, otherwise the message for the user. It stops at the first problem,
// and out then keeps whatever earlier arguments stored. When an option is repeated the last value
// counts; a repeated --mix replaces the list instead of adding to it.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& out) {
  // The upper bound for seconds and rates. Being finite, it also refuses "inf", which from_chars
  // reads as a valid double.
  constexpr double big = 1e9;
  using Taking = std::function<bool(Reader&)>;
  // Names must match exactly; abbreviations are unknown options. The lower bounds carry meaning:
  // rates and times for which 0 makes sense start at 0.0, the others at 0.001.
  const std::map<std::string_view, Taking> taking = {
      {"--host",
       [&](Reader& r) {
         out.host = r.value;
         return true;
       }},
      {"--port", [&](Reader& r) { return r.number<std::uint16_t>(out.port, 1, 65535); }},
      {"--connections", [&](Reader& r) { return r.number(out.connections, 0, 1000000); }},
      {"--threads", [&](Reader& r) { return r.number(out.threads, 1, 1024); }},
      {"--connect-rate", [&](Reader& r) { return r.number(out.connectRate, 0.0, big); }},
      {"--timeout", [&](Reader& r) { return r.number(out.timeout, 0.001, big); }},
      {"--accounts-from",
       [&](Reader& r) {
         out.accountsFrom = r.value;
         return true;
       }},
      {"--accounts-to",
       [&](Reader& r) {
         out.accountsTo = r.value;
         return true;
       }},
      {"--mix",
       [&](Reader& r) {
         out.mix = splitMix(r.value);
         if (!out.mix.empty()) return true;
         r.problem = "--mix: no commands";
         return false;
       }},
      {"--marker",
       [&](Reader& r) {
         // The marker is stored whole, neither trimmed nor split, so it may contain commas.
         out.marker = r.value;
         if (out.marker.find("%t") != std::string::npos) return true;
         r.problem = "--marker: no %t for the token";
         return false;
       }},
      {"--rate", [&](Reader& r) { return r.number(out.rate, 0.0, big); }},
      {"--warmup", [&](Reader& r) { return r.number(out.warmup, 0.0, big); }},
      {"--duration", [&](Reader& r) { return r.number(out.duration, 0.001, big); }},
      {"--slow-readers", [&](Reader& r) { return r.number(out.slowReaders, 0, 1000000); }},
      {"--slow-rate", [&](Reader& r) { return r.number(out.slowRate, 0.001, big); }},
      {"--echo-server",
       [&](Reader& r) {
         // Read into a plain integer because echoPort is an optional. Port 0 is a real value here:
         // it still fills the optional, which is what main tests to choose the echo server, and
         // the system then picks a free port.
         std::uint16_t port = 0;
         if (!r.number<std::uint16_t>(port, 0, 65535)) return false;
         out.echoPort = port;
         return true;
       }},
  };
  const std::map<std::string_view, bool*> flags = {
      {"--poisson", &out.poisson},
      {"--closed-loop", &out.closedLoop},
      {"--delayed-ack", &out.delayedAck},
      {"--raw", &out.raw},
      {"--logins-only", &out.loginsOnly},
      {"--help", &out.help},
      {"--web", &out.web},
      {"--self-test", &out.selfTest},
      {"--gmcp", &out.gmcp},
      {"--mccp", &out.mccp},
  };

  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> inlineValue;
    // Splits at the first '=' only, so --marker=say a=%t keeps "say a=%t" as its value. The value
    // has to be taken before arg is shortened to the name.
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    if (const auto flag = flags.find(arg); flag != flags.end()) {
      // Even an empty value is refused, so --raw=false is an error and does not quietly switch raw
      // on.
      if (inlineValue) return std::string(arg) + " takes no value";
      *flag->second = true;
      continue;
    }
    const auto take = taking.find(arg);
    // Quotes argv[i] rather than arg, so the message shows the argument as typed, with its
    // "=value".
    if (take == taking.end()) return "unknown option: " + std::string(argv[i]);
    Reader reader{arg, {}, {}};
    // The optional tells "--host=" (an empty value was given) from "--host" (the value is the next
    // argument).
    if (inlineValue) {
      reader.value = *inlineValue;
    } else if (i + 1 < argc) {
      // Whatever comes next is the value, even if it starts with "--"; advancing i keeps the loop
      // from reading it again as an option.
      reader.value = argv[++i];
    } else {
      return std::string(arg) + " needs a value";
    }
    if (!take->second(reader)) return reader.problem;
  }

  // --threads accepts nothing below 1, so 0 means that it was not given. hardware_concurrency may
  // return 0 when the count is unknown; the max keeps at least one thread, which RunEcho needs for
  // its first worker.
  if (out.threads == 0) {
    out.threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  }
  // The first clash found is the one reported. These checks run before main looks at --help or
  // --self-test, so a clash is an error with those too.
  if (out.closedLoop && out.loginsOnly) return "--closed-loop and --logins-only exclude each other";
  if (out.raw && out.loginsOnly) return "--raw and --logins-only exclude each other";
  if (out.slowReaders > 0 && (out.raw || out.loginsOnly)) {
    return "--slow-readers goes with a game run, not --raw or --logins-only";
  }
  if (out.raw && !out.accountsFrom.empty()) return "--raw logs no accounts in";
  if (out.web && out.raw) return "--web speaks to the game, not --raw";
  if (out.web && (out.gmcp || out.mccp)) return "--web has no telnet options: no --gmcp or --mccp";
  return std::nullopt;
}

}  // namespace loadgen
