// The pool's own thread: it takes the engines' connections, sends each its font request
// (trying again every 200 ms), replaces engines that end or miss their deadline before they
// are of use, and reaps the engines whose pipes were closed.
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>

#include "pool/engine_pool.hpp"

namespace numdesk {

void EnginePool::watch() {
  while (true) {
    std::vector<std::shared_ptr<PendingEngine>> engines;
    bool reaping = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      engines = pending_;
      reaping = !ending_.empty();
    }
    waitForActivity(engines, !engines.empty() || reaping);
    for (const std::shared_ptr<PendingEngine>& engine : engines) {
      std::string failure;
      switch (advance(*engine, failure)) {
        case Progress::Waiting:
          break;
        case Progress::Idle:
          joinIdle(engine);
          break;
        case Progress::Failed:
          replaceFailed(engine, failure);
          break;
      }
    }
    reapEnded();
  }
}

// Sleeps until an engine connects, the pool is woken, or (while anything is on its way) the
// next tick of the font request's retry period.
void EnginePool::waitForActivity(const std::vector<std::shared_ptr<PendingEngine>>& engines,
                                 bool ticking) {
  std::vector<pollfd> watched{{wakeUp_.get(), POLLIN, 0}};
  for (const std::shared_ptr<PendingEngine>& engine : engines)
    if (engine->listener) watched.push_back({engine->listener->fd(), POLLIN, 0});
  const int timeout = ticking ? static_cast<int>(kFontRetryPeriod.count()) : -1;
  if (::poll(watched.data(), watched.size(), timeout) > 0 && (watched[0].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeUp_.get(), &count, sizeof(count));
  }
}

EnginePool::Progress EnginePool::advance(PendingEngine& engine, std::string& failure) {
  const auto now = std::chrono::steady_clock::now();
  EngineConnection& connection = *engine.connection;
  if (engine.listener) {
    auto client = engine.listener->accept();
    if (client) {
      connection.pipe.emplace(std::move(*client));
      // The socket file goes: nobody else may connect in the engine's place.
      engine.listener.reset();
    } else if (client.error().kind() != platform::IoErrorKind::WouldBlock) {
      failure = fmt::format("The engine's connection failed: {}", client.error().text());
      return Progress::Failed;
    }
  }
  if (connection.pipe && (!engine.fontRetryAt || now >= *engine.fontRetryAt)) {
    try {
      initializeFonts(connection);
      return Progress::Idle;
    } catch (const IoException&) {
      engine.fontRetryAt = now + kFontRetryPeriod;
    }
  }
  const bool connected = connection.pipe.has_value();
  auto ended = connection.process.try_wait();
  if (!ended) {
    // Not our child any more: never signal a number that may be another process's by now.
    connection.process.detach();
    failure = fmt::format("The engine could not be watched: {}", ended.error().text());
    return Progress::Failed;
  }
  if (*ended) {
    failure = fmt::format("The engine ended before it {} ({}).",
                          connected ? "took its font request" : "connected", (*ended)->text());
    return Progress::Failed;
  }
  if (now >= engine.deadline) {
    failure = fmt::format("The engine did not {} within {} ms.",
                          connected ? "take its font request" : "connect", connectDeadline_.count());
    return Progress::Failed;
  }
  return Progress::Waiting;
}

void EnginePool::joinIdle(const std::shared_ptr<PendingEngine>& engine) {
  {
    std::lock_guard lock(mutex_);
    std::erase(pending_, engine);
    idle_.push_back(engine->connection);
  }
  idleChanged_.notify_all();
}

void EnginePool::replaceFailed(const std::shared_ptr<PendingEngine>& engine,
                               const std::string& failure) {
  const int failedStarts = engine->failedStarts + 1;
  const bool replace = failedStarts < kStartAttempts;
  {
    std::lock_guard lock(mutex_);
    std::erase(pending_, engine);
    lossReason_ = failure;
    if (replace) ++starting_;
  }
  // It has no request yet, so killing it cuts nothing short; its socket file goes too.
  engine->listener.reset();
  engine->connection.reset();
  if (replace)
    startReplacement(failedStarts);
  else
    idleChanged_.notify_all();
}

void EnginePool::reapEnded() {
  std::vector<platform::ChildProcess> ending;
  {
    std::lock_guard lock(mutex_);
    ending.swap(ending_);
  }
  std::vector<platform::ChildProcess> running;
  for (platform::ChildProcess& process : ending) {
    auto ended = process.try_wait();
    if (!ended)
      process.detach();
    else if (!*ended)
      running.push_back(std::move(process));
  }
  if (running.empty()) return;
  std::lock_guard lock(mutex_);
  for (platform::ChildProcess& process : running) ending_.push_back(std::move(process));
}

}  // namespace numdesk
