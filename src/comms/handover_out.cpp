#include "comms/handover_out.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "comms/client.h"
#include "comms/handover.h"
#include "frontend/resume.h"
#include "log/log.h"
#include "threads/mutex.h"

namespace comms {
namespace {

// How long every connection together may take for one step (a freeze waits at most for the
// line running, an export for its output to drain, bounded by the write time-out).
constexpr std::chrono::seconds stepLimit{15};
// How many saves are written at once: the disk takes many fsyncs side by side.
constexpr std::size_t saveThreads = 64;
// How long the new process may take to start every connection once it has them.
constexpr std::chrono::seconds takeLimit{60};

// Counts answers from the event loops down, for the restart's thread to wait on.
class countdown {
 public:
  explicit countdown(std::size_t n) : left_(n) {}
  void Done() EXCLUDES(mu_) {
    const threads::MutexLock lock(mu_);
    if (left_ > 0 && --left_ == 0) cv_.notify_all();
  }
  bool Wait(std::chrono::seconds limit) EXCLUDES(mu_) {
    threads::UniqueLock lock(mu_);
    return cv_.wait_for(lock.native(), limit,
                        [this]() NO_THREAD_SAFETY_ANALYSIS { return left_ == 0; });
  }

 private:
  threads::Mutex mu_;
  std::condition_variable cv_;
  std::size_t left_ GUARDED_BY(mu_);
};

// Saves every player, many at once, into `batch` when there is one; answers how many failed.
std::size_t saveEach(const std::vector<std::pair<attr::ThingPtr, std::string>>& players,
                     playerfile::Batch* batch) {
  std::atomic<std::size_t> next{0}, failed{0};
  std::vector<std::thread> savers;
  const std::size_t n = std::min(players.size(), saveThreads);
  for (std::size_t t = 0; t < n; ++t) {
    savers.emplace_back([&] {
      for (std::size_t i = next++; i < players.size(); i = next++) {
        if (!frontend::SaveForRestart(players[i].first, players[i].second, batch)) ++failed;
      }
    });
  }
  for (std::thread& t : savers) t.join();
  return failed.load();
}

// Saves every player. Two syncs for each save, even side by side, were most of the pause: the
// saves go into one batch, made durable together. A batch that fails (its players were told
// they were saved) is done again save by save, so that what each player is told last is true.
std::size_t saveAll(const std::vector<std::pair<attr::ThingPtr, std::string>>& players) {
  {
    playerfile::Batch batch;
    if (saveEach(players, &batch) == 0 && batch.Commit()) return 0;
  }
  logging::Printf("Restart: the batched saves failed; saving each player on its own");
  return saveEach(players, nullptr);
}

struct exported {
  std::optional<handover::Connection> record;
  int socket = -1;
};

}  // namespace

std::string HandOverConnections(Context& context, int socket,
                                std::span<const ListeningSocket> listeners) {
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
  };
  const Clock::time_point began = Clock::now();
  const std::vector<std::shared_ptr<client>> clients = context.All();
  const auto thawAll = [&] {
    for (const auto& c : clients) c->Thaw();
  };

  auto frozen = std::make_shared<countdown>(clients.size());
  for (const auto& c : clients) c->Freeze([frozen] { frozen->Done(); });
  if (!frozen->Wait(stepLimit)) {
    thawAll();
    return "the connections did not pause in time";
  }

  const auto paused = since(began);
  const Clock::time_point saving = Clock::now();
  struct inGame {
    threads::Mutex mu;
    std::vector<std::pair<attr::ThingPtr, std::string>> players GUARDED_BY(mu);
  };
  auto playing = std::make_shared<inGame>();
  auto found = std::make_shared<countdown>(clients.size());
  for (const auto& c : clients) {
    c->PlayerInGame([playing, found](attr::ThingPtr player, std::string account) {
      if (player != nullptr) {
        const threads::MutexLock lock(playing->mu);
        playing->players.emplace_back(std::move(player), std::move(account));
      }
      found->Done();
    });
  }
  if (!found->Wait(stepLimit)) {
    thawAll();
    return "the connections did not answer in time";
  }
  std::vector<std::pair<attr::ThingPtr, std::string>> players;
  {
    const threads::MutexLock lock(playing->mu);
    players.swap(playing->players);
  }
  const std::size_t failed = saveAll(players);
  if (failed > 0) {
    thawAll();
    return fmt::format("{} player{} could not be saved", failed, failed == 1 ? "" : "s");
  }

  const auto saveTime = since(saving);
  const Clock::time_point draining = Clock::now();
  // Every record waits until the last is in, so that none goes before all are saved and still.
  auto records = std::make_shared<std::vector<exported>>(clients.size());
  auto drained = std::make_shared<countdown>(clients.size());
  for (std::size_t i = 0; i < clients.size(); ++i) {
    clients[i]->Export([records, drained, i](std::optional<handover::Connection> r, int fd) {
      (*records)[i] = {std::move(r), fd};
      drained->Done();
    });
  }
  if (!drained->Wait(stepLimit)) {
    thawAll();
    return "the connections' output did not drain in time";
  }

  logging::Printf("Restart: {} connections paused in {} ms, saved in {} ms, drained in {} ms",
                  clients.size(), paused, saveTime, since(draining));
  const Clock::time_point sending = Clock::now();
  std::string kinds;
  std::vector<int> fds;
  for (const ListeningSocket& l : listeners) {
    kinds.push_back(static_cast<char>(l.kind));
    fds.push_back(l.fd);
  }
  bool sent = handover::Send(socket, handover::Kind::listeners, kinds, fds);
  for (const exported& e : *records) {
    if (!sent) break;
    if (!e.record.has_value()) continue;
    const int fd[] = {e.socket};
    sent = handover::Send(socket, handover::Kind::connection, handover::Encode(*e.record), fd);
  }
  if (!sent || !handover::Send(socket, handover::Kind::done)) {
    thawAll();
    return "the new process stopped taking the connections";
  }
  std::string why;
  const std::optional<handover::Message> answer =
      handover::Receive(socket, static_cast<int>(takeLimit.count() * 1000), why);
  if (!answer.has_value() || answer->kind != handover::Kind::taken) {
    thawAll();
    return "the new process did not take the connections: " +
           (answer.has_value() ? std::string("it answered out of turn") : why);
  }
  logging::Printf("Restart: sent and taken over in {} ms", since(sending));
  return {};
}

}  // namespace comms
