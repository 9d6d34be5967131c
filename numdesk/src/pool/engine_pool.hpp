#pragma once
// The desktop's engines: each a process of the engine program on a pipe of its own, lent to
// one caller at a time under a request id. A thread of the pool takes the engines' connections,
// sends each its font request and reaps each engine once it has ended; callers write their
// requests and read the replies on their own threads. Engines are never told to stop: closing
// its pipe ends an engine, so a save in progress is never cut short. Only when the pool goes is
// an engine killed: one that is stopped, or one that has not ended within a short time.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/unique_fd.hpp"
#include "pool/engine_connection.hpp"
#include "pool/engine_launch.hpp"
#include "pool/pool_exceptions.hpp"
#include "protocol/numerel.pb.h"

namespace numdesk {

class EnginePool {
 public:
  static constexpr int kEngineCount = 5;
  static constexpr std::chrono::milliseconds kFontRetryPeriod{200};
  // An engine that has not connected and taken its font request by then is killed (it has no
  // request yet) and its place given up: another start would most likely wait as long again.
  static constexpr std::chrono::milliseconds kConnectDeadline{30'000};
  // Engines of one place that may end in a row, before any answered a request, before the
  // place is given up.
  static constexpr int kStartAttempts = 3;
  // How long a job that sends nothing more (a cancel, a closing window) waits for the replies
  // its engines owe before it gives those engines up.
  static constexpr std::chrono::milliseconds kSilenceBound{10'000};
  // The name of the pool's thread, as the system shows it (at most 15 bytes).
  static constexpr char kThreadName[] = "engine pool";

  // The one pool of the process, made on first use with the engine of findEngineExe.
  static EnginePool& instance();

  EnginePool(std::filesystem::path engineExe, int engineCount,
             std::chrono::milliseconds connectDeadline = kConnectDeadline);
  // Ends every pipe and reaps every engine: those that end within a short time by themselves,
  // the others (and at once those that are stopped) killed.
  ~EnginePool();
  // What the destructor does, done earlier: the pool's thread ends, then every pipe and every
  // engine, as above. The program calls it before it shuts the protocol library down, which
  // the pool's thread must never outlive. A second call does nothing more.
  void shutDown() noexcept;
  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;

  // Starts an engine for every place of the pool that has none; the first failure stops it and
  // propagates.
  void startAll();
  // The same when a job begins, so that places given up earlier (a program that could not be
  // started, engines that ended or never connected) are tried again. Never throws: a failure
  // is recorded as the reason that acquire gives when no engine is left.
  void startMissing() noexcept;
  // Whether no engine is idle but one is on its way: a caller will wait for engines to start.
  bool waitingForEngines();

  // The id of a newly lent idle engine, or 0 when none is idle. Throws IoException when the
  // pool has no engine at all, lent or on its way, so that no caller waits for one forever.
  std::uint64_t acquire();
  // Writes the request on the engine lent under `id`; IoException when the write fails. A
  // job's pipeline places a failed request on another engine itself, without waiting here.
  void send(const FramedRequest& request, std::uint64_t id);
  // Reads the reply of the engine lent under `id`; an error reply becomes its exception.
  void receive(numerel::ResponseWrapper& reply, std::uint64_t id);
  // The engine goes back to the idle queue; an id that is not lent is ignored.
  void release(std::uint64_t id);
  // The engine's pipe is closed and a replacement started; an id that is not lent is ignored.
  // Never throws: a replacement that cannot start is recorded as a loss.
  void abandon(std::uint64_t id) noexcept;
  // As abandon, but the engine is killed and reaped before this returns, whatever it was
  // doing: an engine given up never writes another byte, and its locks are gone with it.
  void kill(std::uint64_t id) noexcept;
  // An eventfd that becomes readable after every change that may change what acquire says (an
  // engine joins the idle ones, the last engine on its way is lost), for a caller that waits
  // in poll(). Reading it clears it; the pool forgets it once the caller lets it go.
  std::shared_ptr<const platform::UniqueFd> watchIdle();
  // The engine lent under `id`; IoException "No such pipe: <id>" when none is.
  std::shared_ptr<EngineConnection> lookup(std::uint64_t id);

  std::chrono::milliseconds silenceBound() const { return silenceBound_.load(); }
  // A shorter bound, for tests of silent engines.
  void setSilenceBound(std::chrono::milliseconds bound) { silenceBound_ = bound; }

  static void write(const FramedRequest& request, EngineConnection& connection);
  static void initializeFonts(EngineConnection& connection);

  // Where the engines stand since they were started: one is ready (idle or lent; a pool of no
  // engines is ready too), some are still on their way, or none is left, for `lossReason`.
  struct StartOutcome {
    enum class State { Ready, Starting, NoneLeft } state;
    std::string lossReason;
  };
  StartOutcome startOutcome();
  // Why no engine can start, for the user: where the engine was looked for (NUMERENGINE_EXE or
  // beside this program), `reason` (a start's failure) and what to do about it.
  std::string cannotStartText(std::string_view reason) const;

  // NUMERENGINE_EXE, else "numerengine" beside this program.
  static std::filesystem::path findEngineExe();
  // The folder for MAGICK_HOME: this program's own when "magick" is there, else MAGICK_HOME;
  // empty (no MAGICK_HOME) when ImageMagick 6's identify and convert are on the search path.
  static std::filesystem::path findImageMagick();

 private:
  enum class Progress { Waiting, Idle, Failed, GivenUp };
  using Lock = std::lock_guard<std::mutex>;

  // One engine on its way: counted in starting_ from the moment a place is given to it (with
  // the mutex held, in the step that finds the place empty) until it joins pending_ or its
  // start fails, so that no waiter sees a gap in between. Ended without the mutex.
  class StartToken {
   public:
    StartToken(EnginePool& pool, const Lock& held);
    StartToken(StartToken&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)) {}
    StartToken& operator=(StartToken&&) = delete;
    // A start that did not happen is no longer on its way.
    ~StartToken();
    // With the mutex held, in the step that puts the engine into pending_.
    void joined(const Lock& held) noexcept;
    // The start failed: `reason` becomes why no engine is left, in the step that uncounts it.
    void failed(std::string reason) noexcept;

   private:
    EnginePool* pool_;  // null once the start is settled
  };

  // An engine taken out of busy_, and the start of its replacement.
  struct LentEngine {
    std::shared_ptr<EngineConnection> connection;
    StartToken replacement;
  };
  // The engine lent under `id`, no longer lent; nullopt when none is.
  std::optional<LentEngine> takeLent(std::uint64_t id);

  // The pool's thread: connections, font requests, deadlines and reaping.
  void watch();
  // Its idle engines that have ended.
  std::vector<std::shared_ptr<EngineConnection>> waitForActivity(
      const std::vector<std::shared_ptr<PendingEngine>>& engines,
      const std::vector<std::shared_ptr<EngineConnection>>& idle, bool ticking);
  Progress advance(PendingEngine& engine, std::string& failure);
  void joinIdle(const std::shared_ptr<PendingEngine>& engine);
  void replaceFailed(const std::shared_ptr<PendingEngine>& engine, const std::string& failure,
                     bool retry);
  void replaceEndedIdle(const std::vector<std::shared_ptr<EngineConnection>>& ended);
  // With the mutex held: a start for each place that has no engine.
  std::vector<StartToken> reserveMissing(const Lock& held);
  // Starts the engine outside the mutex; a failure is recorded as a loss, never thrown.
  void startReplacement(StartToken& start, int failedStarts) noexcept;
  // Starts one engine outside the mutex; it joins pending_, and the pool once it has connected
  // and taken its font request. On a failure `start` stays counted.
  void startEngine(StartToken& start, int failedStarts);
  void retire(std::shared_ptr<EngineConnection> connection);
  void reapEnded();
  void wake() noexcept;
  // Wakes every watchIdle descriptor.
  void announceIdleChange() noexcept;
  // With the mutex held: whether no engine will ever become idle again by itself.
  bool noEngineOnItsWay() const;
  NoEngineException noEngineRunning() const;

  std::mutex mutex_;
  std::uint64_t nextId_ = 1;
  std::deque<std::shared_ptr<EngineConnection>> idle_;
  std::map<std::uint64_t, std::shared_ptr<EngineConnection>> busy_;
  std::vector<std::shared_ptr<PendingEngine>> pending_;
  int starting_ = 0;                            // StartTokens not yet settled
  std::vector<platform::ChildProcess> ending_;  // engines whose pipe is closed, not yet reaped
  std::string lossReason_ = "None was started.";
  bool stopping_ = false;

  const std::filesystem::path engineExe_;
  const int engineCount_;
  const std::chrono::milliseconds connectDeadline_;
  std::atomic<std::chrono::milliseconds> silenceBound_{kSilenceBound};
  platform::UniqueFd wakeUp_;  // an eventfd that the pool's thread polls
  std::mutex watchersMutex_;   // guards idleWatchers_ only; mutex_ is never taken under it
  std::vector<std::weak_ptr<const platform::UniqueFd>> idleWatchers_;
  std::thread watcher_;
};

}  // namespace numdesk
