/*
 * Keeps the registry of live clients, whose shared pointers hold each one alive until Remove.
 */
#include "comms/context.h"

#include <utility>

namespace comms {

Context::Context(std::int64_t maxPlayers, std::chrono::nanoseconds timeout, int buffer)
    : leases(maxPlayers), writeTimeout(timeout), receiveBuffer(buffer) {}

void Context::Add(const std::shared_ptr<client>& c) {
  const threads::MutexLock lock(mu_);
  clients_.emplace(c.get(), c);
}

void Context::Remove(const client* c) {
  // Declared outside the locked block, so that if this is the last reference, the client is
  // destroyed after mu_ is released.
  std::shared_ptr<client> last;
  {
    const threads::MutexLock lock(mu_);
    const auto it = clients_.find(c);
    if (it == clients_.end()) return;
    last = std::move(it->second);
    clients_.erase(it);
  }
}

// A copy, so the caller can walk the clients without the lock while they stay alive.
std::vector<std::shared_ptr<client>> Context::All() const {
  const threads::MutexLock lock(mu_);
  std::vector<std::shared_ptr<client>> all;
  all.reserve(clients_.size());
  for (const auto& entry : clients_) all.push_back(entry.second);
  return all;
}

std::size_t Context::Count() const {
  const threads::MutexLock lock(mu_);
  return clients_.size();
}

}  // namespace comms
