#include "pool/engine_pool.hpp"

#include <sys/eventfd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "errors/translate_engine_error.hpp"
#include "pool/font_request.hpp"

namespace numdesk {
namespace {

// Closed engines finish what they do and end; the pool waits this long for them when it goes.
constexpr std::chrono::seconds kEndingWait{5};

// Whether the child is stopped (SIGSTOP and the like), without taking the report of it away.
bool IsStopped(pid_t pid) {
  siginfo_t info{};
  if (pid <= 0 || ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0)
    return false;
  return info.si_pid == pid && info.si_code == CLD_STOPPED;
}

}  // namespace

EnginePool& EnginePool::instance() {
  static EnginePool pool(findEngineExe(), kEngineCount);
  return pool;
}

EnginePool::EnginePool(std::filesystem::path engineExe, int engineCount,
                       std::chrono::milliseconds connectDeadline)
    : engineExe_(std::move(engineExe)),
      engineCount_(engineCount),
      connectDeadline_(connectDeadline),
      wakeUp_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!wakeUp_.valid()) throw IoException::FromSystemError(errno);
  watcher_ = std::thread(&EnginePool::watch, this);
}

EnginePool::~EnginePool() { shutDown(); }

void EnginePool::shutDown() noexcept {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  announceIdleChange();
  wake();
  if (watcher_.joinable()) watcher_.join();
  // Engines that have not connected have no request yet: they are killed and reaped.
  pending_.clear();
  for (auto& connection : idle_) retire(std::move(connection));
  for (auto& [id, connection] : busy_) retire(std::move(connection));
  idle_.clear();
  busy_.clear();
  // A stopped engine would finish nothing in the time it is given: it is ended at once (a
  // SIGKILL reaches a stopped process too). The others are ended when the time is up; each is
  // reaped, so that none outlives the pool.
  std::erase_if(ending_,
                [](const platform::ChildProcess& process) { return IsStopped(process.pid()); });
  const auto deadline = std::chrono::steady_clock::now() + kEndingWait;
  for (platform::ChildProcess& process : ending_)
    [[maybe_unused]] auto ended = process.wait(deadline);
  ending_.clear();
}

EnginePool::StartToken::StartToken(EnginePool& pool, const Lock&) : pool_(&pool) {
  ++pool.starting_;
}

EnginePool::StartToken::~StartToken() {
  if (pool_ == nullptr) return;
  {
    std::lock_guard lock(pool_->mutex_);
    --pool_->starting_;
  }
  pool_->announceIdleChange();
}

void EnginePool::StartToken::joined(const Lock&) noexcept {
  --std::exchange(pool_, nullptr)->starting_;
}

void EnginePool::StartToken::failed(std::string reason) noexcept {
  EnginePool* pool = std::exchange(pool_, nullptr);
  {
    std::lock_guard lock(pool->mutex_);
    --pool->starting_;
    pool->lossReason_ = std::move(reason);
  }
  pool->announceIdleChange();
}

void EnginePool::startAll() {
  std::vector<StartToken> starts;
  {
    Lock lock(mutex_);
    starts = reserveMissing(lock);
  }
  // After the first failure the starts not yet made are dropped, uncounted.
  for (StartToken& start : starts) {
    try {
      startEngine(start, 0);
    } catch (const std::exception& error) {
      start.failed(error.what());
      throw;
    }
  }
}

void EnginePool::startMissing() noexcept {
  std::vector<StartToken> starts;
  {
    Lock lock(mutex_);
    starts = reserveMissing(lock);
  }
  for (StartToken& start : starts) startReplacement(start, 0);
}

std::vector<EnginePool::StartToken> EnginePool::reserveMissing(const Lock& held) {
  const auto places = idle_.size() + busy_.size() + pending_.size();
  const int missing = std::max(0, engineCount_ - static_cast<int>(places) - starting_);
  std::vector<StartToken> starts;
  // Reserved first: a token must never be dropped while the mutex is held.
  starts.reserve(static_cast<std::size_t>(missing));
  for (int start = 0; start < missing; ++start) starts.emplace_back(*this, held);
  return starts;
}

bool EnginePool::waitingForEngines() {
  std::lock_guard lock(mutex_);
  return idle_.empty() && !noEngineOnItsWay();
}

void EnginePool::startEngine(StartToken& start, int failedStarts) {
  auto engine = std::make_shared<PendingEngine>(LaunchEngine(engineExe_, findImageMagick()));
  engine->connection->failedStarts = failedStarts;
  engine->deadline = std::chrono::steady_clock::now() + connectDeadline_;
  {
    Lock lock(mutex_);
    pending_.push_back(std::move(engine));
    start.joined(lock);
  }
  wake();
}

void EnginePool::startReplacement(StartToken& start, int failedStarts) noexcept {
  try {
    startEngine(start, failedStarts);
  } catch (const std::exception& error) {
    start.failed(error.what());
  } catch (...) {
    start.failed("An engine could not be started.");
  }
}

std::uint64_t EnginePool::acquire() {
  std::lock_guard lock(mutex_);
  if (idle_.empty()) {
    if (busy_.empty() && noEngineOnItsWay()) throw noEngineRunning();
    return 0;
  }
  const std::uint64_t id = nextId_++;
  busy_.emplace(id, std::move(idle_.front()));
  idle_.pop_front();
  return id;
}

void EnginePool::send(const FramedRequest& request, std::uint64_t id) {
  write(request, *lookup(id));
}

void EnginePool::receive(numerel::ResponseWrapper& reply, std::uint64_t id) {
  lookup(id)->readReply(reply);
  translateEngineError(reply);
}

void EnginePool::release(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    const auto found = busy_.find(id);
    if (found == busy_.end()) return;
    // It has answered: should it end later, its place is worth a new engine again.
    found->second->failedStarts = 0;
    idle_.push_back(std::move(found->second));
    busy_.erase(found);
  }
  announceIdleChange();
  // The pool's thread watches it from now on, to reap it should it end.
  wake();
}

void EnginePool::abandon(std::uint64_t id) noexcept {
  std::optional<LentEngine> lent = takeLent(id);
  if (!lent) return;
  retire(std::move(lent->connection));
  startReplacement(lent->replacement, 0);
}

void EnginePool::kill(std::uint64_t id) noexcept {
  std::optional<LentEngine> lent = takeLent(id);
  if (!lent) return;
  lent->connection->shutDown();
  // Dropped while it runs, the process is killed and reaped (a stopped one too).
  { const platform::ChildProcess ended = std::move(lent->connection->process); }
  startReplacement(lent->replacement, 0);
}

std::optional<EnginePool::LentEngine> EnginePool::takeLent(std::uint64_t id) {
  Lock lock(mutex_);
  const auto found = busy_.find(id);
  if (found == busy_.end()) return std::nullopt;
  std::optional<LentEngine> lent(std::in_place, std::move(found->second), StartToken(*this, lock));
  busy_.erase(found);
  return lent;
}

std::shared_ptr<EngineConnection> EnginePool::lookup(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto found = busy_.find(id);
  if (found == busy_.end()) throw IoException(fmt::format("No such pipe: {}", id), 0);
  return found->second;
}

void EnginePool::write(const FramedRequest& request, EngineConnection& connection) {
  connection.writeRequest(request);
}

// Made for each engine, not kept in a static: the pool's thread may still send one while the
// program's statics are being destroyed.
void EnginePool::initializeFonts(EngineConnection& connection) { write(FontRequest(), connection); }

// The engine reads the end of its pipe and stops by itself; the pool's thread reaps it.
void EnginePool::retire(std::shared_ptr<EngineConnection> connection) {
  connection->shutDown();
  {
    std::lock_guard lock(mutex_);
    ending_.push_back(std::move(connection->process));
  }
  wake();
}

std::shared_ptr<const platform::UniqueFd> EnginePool::watchIdle() {
  auto watch = std::make_shared<platform::UniqueFd>(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!watch->valid()) throw IoException::FromSystemError(errno);
  std::lock_guard lock(watchersMutex_);
  std::erase_if(idleWatchers_, [](const auto& watcher) { return watcher.expired(); });
  idleWatchers_.push_back(watch);
  return watch;
}

void EnginePool::announceIdleChange() noexcept {
  const std::uint64_t one = 1;
  std::lock_guard lock(watchersMutex_);
  for (const auto& watcher : idleWatchers_)
    if (const auto watch = watcher.lock()) [[maybe_unused]]
      const ssize_t written = ::write(watch->get(), &one, sizeof(one));
}

void EnginePool::wake() noexcept {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeUp_.get(), &one, sizeof(one));
}

bool EnginePool::noEngineOnItsWay() const { return pending_.empty() && starting_ == 0; }

NoEngineException EnginePool::noEngineRunning() const {
  return NoEngineException(fmt::format("No engine is available. {}", lossReason_), lossReason_);
}

EnginePool::StartOutcome EnginePool::startOutcome() {
  std::lock_guard lock(mutex_);
  if (!idle_.empty() || !busy_.empty() || engineCount_ == 0)
    return {StartOutcome::State::Ready, {}};
  if (!noEngineOnItsWay()) return {StartOutcome::State::Starting, {}};
  return {StartOutcome::State::NoneLeft, lossReason_};
}

}  // namespace numdesk
