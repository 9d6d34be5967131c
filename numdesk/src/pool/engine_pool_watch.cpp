// The pool's own thread: it takes the engines' connections, sends each its font request
// (trying again every 200 ms), replaces engines that end before they are of use and gives up
// those that miss their deadline, reaps and replaces idle engines as soon as they end, and
// reaps the engines whose pipes were closed.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "errors/user_words.hpp"
#include "platform/io_error_user_text.hpp"
#include "pool/engine_pool.hpp"

namespace numdesk {

void EnginePool::watch() {
  // Named, so that the system (and a test) tells it from the process's other threads.
  ::pthread_setname_np(::pthread_self(), kThreadName);
  while (true) {
    std::vector<std::shared_ptr<PendingEngine>> engines;
    std::vector<std::shared_ptr<EngineConnection>> idle;
    bool reaping = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      engines = pending_;
      idle.assign(idle_.begin(), idle_.end());
      reaping = !ending_.empty();
    }
    const std::vector<std::shared_ptr<EngineConnection>> ended =
        waitForActivity(engines, idle, !engines.empty() || reaping);
    for (const std::shared_ptr<PendingEngine>& engine : engines) {
      std::string failure;
      switch (advance(*engine, failure)) {
        case Progress::Waiting: break;
        case Progress::Idle: joinIdle(engine); break;
        case Progress::Failed: replaceFailed(engine, failure, true); break;
        case Progress::GivenUp: replaceFailed(engine, failure, false); break;
      }
    }
    replaceEndedIdle(ended);
    reapEnded();
  }
}

// Sleeps until an engine connects, an idle engine ends, the pool is woken, or (while anything
// is on its way) the next tick of the font request's retry period.
std::vector<std::shared_ptr<EngineConnection>> EnginePool::waitForActivity(
    const std::vector<std::shared_ptr<PendingEngine>>& engines,
    const std::vector<std::shared_ptr<EngineConnection>>& idle, bool ticking) {
  std::vector<pollfd> watched{{wakeUp_.get(), POLLIN, 0}};
  for (const std::shared_ptr<PendingEngine>& engine : engines)
    if (engine->listener) watched.push_back({engine->listener->fd(), POLLIN, 0});
  // The idle engines' process ends follow, in the order of `watching`.
  const std::size_t firstEnd = watched.size();
  std::vector<std::shared_ptr<EngineConnection>> watching;
  for (const std::shared_ptr<EngineConnection>& connection : idle)
    if (connection->processEnd.valid()) {
      watched.push_back({connection->processEnd.get(), POLLIN, 0});
      watching.push_back(connection);
    }
  const int timeout = ticking ? static_cast<int>(kFontRetryPeriod.count()) : -1;
  std::vector<std::shared_ptr<EngineConnection>> ended;
  if (::poll(watched.data(), watched.size(), timeout) <= 0) return ended;
  if ((watched[0].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeUp_.get(), &count, sizeof(count));
  }
  for (std::size_t i = 0; i < watching.size(); ++i)
    if ((watched[firstEnd + i].revents & POLLIN) != 0) ended.push_back(watching[i]);
  return ended;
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
      failure =
          fmt::format("The engine's connection failed: {}.", platform::user_text(client.error()));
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
    failure =
        fmt::format("The engine could not be watched: {}.", platform::user_text(ended.error()));
    return Progress::Failed;
  }
  if (*ended) {
    failure = fmt::format("The engine {} ended before it {} ({}).", engineExe_.string(),
                          connected ? "took its font request" : "connected", (*ended)->text());
    return Progress::Failed;
  }
  if (now >= engine.deadline) {
    failure =
        fmt::format("The engine {} did not {} within {}.", engineExe_.string(),
                    connected ? "take its font request" : "connect", SecondsText(connectDeadline_));
    return Progress::GivenUp;
  }
  return Progress::Waiting;
}

void EnginePool::joinIdle(const std::shared_ptr<PendingEngine>& engine) {
  {
    std::lock_guard lock(mutex_);
    std::erase(pending_, engine);
    idle_.push_back(engine->connection);
  }
  announceIdleChange();
}

void EnginePool::replaceFailed(const std::shared_ptr<PendingEngine>& engine,
                               const std::string& failure, bool retry) {
  const int failedStarts = engine->connection->failedStarts + 1;
  std::optional<StartToken> replacement;
  {
    Lock lock(mutex_);
    std::erase(pending_, engine);
    lossReason_ = failure;
    if (retry && failedStarts < kStartAttempts) replacement.emplace(*this, lock);
  }
  // It has no request yet, so killing it cuts nothing short; its socket file goes too.
  engine->listener.reset();
  engine->connection.reset();
  if (replacement)
    startReplacement(*replacement, failedStarts);
  else
    announceIdleChange();
}

namespace {

// How the idle engine, whose process end was readable, ended: reaped now. Nullopt should it
// run after all.
std::optional<std::string> EndedText(EngineConnection& connection) {
  auto ended = connection.process.try_wait();
  if (!ended) {
    connection.process.detach();
    return platform::user_text(ended.error());
  }
  if (!*ended) return std::nullopt;
  return (*ended)->text();
}

}  // namespace

// No request is lost with an idle engine: it is reaped and its place gets a new one, unless
// the engines of that place keep ending before they answer anything. An engine lent since it
// was seen to end is left to its borrower, whose request fails and gives it up.
void EnginePool::replaceEndedIdle(const std::vector<std::shared_ptr<EngineConnection>>& ended) {
  if (ended.empty()) return;
  std::vector<std::pair<std::shared_ptr<EngineConnection>, std::optional<StartToken>>> removed;
  // Reserved first: a token must never be dropped while the mutex is held.
  removed.reserve(ended.size());
  {
    Lock lock(mutex_);
    for (const std::shared_ptr<EngineConnection>& connection : ended) {
      const auto found = std::find(idle_.begin(), idle_.end(), connection);
      if (found == idle_.end()) continue;
      const std::optional<std::string> how = EndedText(*connection);
      if (!how) continue;
      std::optional<StartToken> replacement;
      if (connection->failedStarts + 1 < kStartAttempts)
        replacement.emplace(*this, lock);
      else
        lossReason_ =
            fmt::format("The engine {} ended while idle ({}).", engineExe_.string(), *how);
      removed.emplace_back(connection, std::move(replacement));
      idle_.erase(found);
    }
  }
  for (auto& [connection, replacement] : removed) {
    connection->shutDown();
    if (replacement)
      startReplacement(*replacement, connection->failedStarts + 1);
    else
      announceIdleChange();
  }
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
