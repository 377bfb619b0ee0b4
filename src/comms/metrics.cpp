/*
 * Keeps process-wide counters that connections bump as things happen, and renders them as one text
 * page on request. The Count functions do nothing but relaxed atomic adds, so they take no lock
 * and may run on any thread. MetricsText reads those counters one by one and adds values asked of
 * the context, the stats and message modules and the system at that moment. The page is therefore
 * no single snapshot: related numbers can disagree slightly, and the code clamps where that would
 * show.
 */
#include "comms/metrics.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>

#include <fmt/format.h>

#include "comms/context.h"
#include "message/buffer.h"
#include "stats/events.h"
#include "stats/players.h"

namespace comms {
namespace {

using Clock = std::chrono::steady_clock;

// Set during static initialisation, so uptime counts from program start, not from the first
// connection.
const Clock::time_point started = Clock::now();

// The histogram's upper bounds in seconds; the last bucket (+Inf) is the count.
constexpr std::array<double, 14> bounds{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                        0.025,  0.05,    0.1,    0.25,  0.5,    1,     2.5};
// Indexed by the value of ConnectionKind, so the order must match the enum. A new kind needs an
// entry here and a larger connections array in Counters.
constexpr std::array<std::string_view, 4> kindNames{"plain", "telnet", "tls", "web"};

struct Counters {
  // Signed, because closing a connection adds -1.
  std::array<std::atomic<std::int64_t>, 4> connections{};
  std::array<std::atomic<std::uint64_t>, bounds.size()> buckets{};  // not cumulative
  std::atomic<std::uint64_t> commands{0};
  // Whole nanoseconds, so that adding stays an integer operation; MetricsText converts the sum to
  // seconds.
  std::atomic<std::uint64_t> roundTripNanos{0};
  std::atomic<std::uint64_t> saves{0};
  std::atomic<std::uint64_t> saveFailures{0};
};

Counters counters;

// Resident memory from /proc/self/statm, in bytes; 0 if it cannot be read.
std::uint64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  if (!(statm >> size >> resident)) return 0;
  // The second field of statm counts pages, not bytes: 2560 pages of 4096 bytes give 10485760.
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Writes the two header lines of a metric. The name comes without its prefix, and the caller must
// write the samples right after.
void metric(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
  fmt::format_to(std::back_inserter(out), "# HELP brenmor_{} {}\n# TYPE brenmor_{} {}\n", name,
                 help, name, type);
}

}  // namespace

void CountConnection(ConnectionKind kind, int delta) {
  counters.connections[static_cast<std::size_t>(kind)].fetch_add(delta, std::memory_order_relaxed);
}

void CountCommand(std::chrono::nanoseconds roundTrip) {
  const double seconds = std::chrono::duration<double>(roundTrip).count();
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    // Bounds are inclusive, as the le label demands. Only the first bucket that fits is raised,
    // since MetricsText does the summing: 3 ms goes to 0.005 alone. A 3 s round trip fits none and
    // shows only in +Inf and the count.
    if (seconds <= bounds[i]) {
      counters.buckets[i].fetch_add(1, std::memory_order_relaxed);
      break;
    }
  }
  counters.commands.fetch_add(1, std::memory_order_relaxed);
  // A negative duration counts as 0; cast to unsigned it would add a huge number to the sum.
  counters.roundTripNanos.fetch_add(
      static_cast<std::uint64_t>(std::max<std::int64_t>(roundTrip.count(), 0)),
      std::memory_order_relaxed);
}

void CountLeaving(bool saved, bool saveFailed) {
  if (saved) counters.saves.fetch_add(1, std::memory_order_relaxed);
  if (saveFailed) counters.saveFailures.fetch_add(1, std::memory_order_relaxed);
}

std::string MetricsText(const Context& context) {
  std::string out;
  out.reserve(4096);
  const auto inGame = static_cast<std::int64_t>(stats::Len());
  const auto connected = static_cast<std::int64_t>(context.Count());
  metric(out, "players", "gauge", "Players in the game and in the front end (before it).");
  fmt::format_to(std::back_inserter(out), "brenmor_players{{state=\"game\"}} {}\n", inGame);
  // The two counts are read at different moments, so players in the game can briefly outnumber
  // connections; the clamp keeps the gauge from going negative.
  fmt::format_to(std::back_inserter(out), "brenmor_players{{state=\"frontend\"}} {}\n",
                 std::max<std::int64_t>(connected - inGame, 0));
  metric(out, "connections", "gauge", "Open connections by kind.");
  for (std::size_t i = 0; i < kindNames.size(); ++i) {
    fmt::format_to(std::back_inserter(out), "brenmor_connections{{kind=\"{}\"}} {}\n", kindNames[i],
                   counters.connections[i].load(std::memory_order_relaxed));
  }
  // Read before the buckets, so commands that finish in between can push the bucket sum above this
  // value; hence the maximum taken for +Inf and the count.
  const std::uint64_t commands = counters.commands.load(std::memory_order_relaxed);
  metric(out, "commands_total", "counter", "Input lines handled.");
  fmt::format_to(std::back_inserter(out), "brenmor_commands_total {}\n", commands);
  metric(out, "command_round_trip_seconds", "histogram",
         "From an input line's arrival to its whole answer queued.");
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    // Each exported bucket includes all smaller ones: stored counts 2, 0, 3 come out as 2, 2, 5.
    cumulative += counters.buckets[i].load(std::memory_order_relaxed);
    fmt::format_to(std::back_inserter(out),
                   "brenmor_command_round_trip_seconds_bucket{{le=\"{}\"}} {}\n", bounds[i],
                   cumulative);
  }
  // Counted after its bucket, so +Inf is never below the last bound.
  fmt::format_to(std::back_inserter(out),
                 "brenmor_command_round_trip_seconds_bucket{{le=\"+Inf\"}} {}\n",
                 std::max(commands, cumulative));
  fmt::format_to(
      std::back_inserter(out), "brenmor_command_round_trip_seconds_sum {}\n",
      static_cast<double>(counters.roundTripNanos.load(std::memory_order_relaxed)) / 1e9);
  fmt::format_to(std::back_inserter(out), "brenmor_command_round_trip_seconds_count {}\n",
                 std::max(commands, cumulative));
  metric(out, "events_pending", "gauge", "Timed events waiting in the event queue.");
  fmt::format_to(std::back_inserter(out), "brenmor_events_pending {}\n", stats::EventsPending());
  metric(out, "events_run_total", "counter", "Timed events run.");
  fmt::format_to(std::back_inserter(out), "brenmor_events_run_total {}\n", stats::EventsRun());
  metric(out, "buffer_pool_capacity", "gauge", "Message buffers the pool may keep.");
  fmt::format_to(std::back_inserter(out), "brenmor_buffer_pool_capacity {}\n",
                 message::PoolCapacity());
  metric(out, "buffer_pool_idle", "gauge", "Message buffers waiting in the pool's shared list.");
  fmt::format_to(std::back_inserter(out), "brenmor_buffer_pool_idle {}\n", message::PoolSize());
  metric(out, "resident_memory_bytes", "gauge", "Resident memory of the process.");
  fmt::format_to(std::back_inserter(out), "brenmor_resident_memory_bytes {}\n", residentBytes());
  metric(out, "uptime_seconds", "gauge", "Time since the server started.");
  fmt::format_to(std::back_inserter(out), "brenmor_uptime_seconds {:.3f}\n",
                 std::chrono::duration<double>(Clock::now() - started).count());
  metric(out, "saves_total", "counter", "Players saved on leaving the game.");
  fmt::format_to(std::back_inserter(out), "brenmor_saves_total {}\n",
                 counters.saves.load(std::memory_order_relaxed));
  metric(out, "save_failures_total", "counter", "Saves on leaving the game that failed.");
  fmt::format_to(std::back_inserter(out), "brenmor_save_failures_total {}\n",
                 counters.saveFailures.load(std::memory_order_relaxed));
  return out;
}

}  // namespace comms
