#pragma once
// The engine work of one job: engines of the pool lent under the job's own keys (its list
// positions), requests written to them, and every lent engine's reply awaited at once, so that
// each reply is taken as soon as it is there, in whatever order the engines finish. A wake-up
// descriptor (the user's cancel) ends a wait early. Once the job drains (it sends nothing new),
// each request owed is given the pool's silence bound, counted from its own send or from the
// drain, whichever came later; an engine that stays silent past it is given up: killed and
// reaped, and a replacement started. An engine lost with its request (its pipe failed) is
// given up the same way. Nothing here waits for the pool: a request whose write failed
// waits for the next idle engine while the job goes on taking replies. A key may be lent an
// engine behind another key whose save it still owes (LendBehind): the engine takes up the
// second request while the save's document reaches the disk, and answers both in order; should
// the engine be lost before the first reply, the second request goes to another engine.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/unique_fd.hpp"
#include "pool/job_pipeline.hpp"
#include "pool/pool_exceptions.hpp"
#include "pool/reply_reader.hpp"
#include "protocol/numerel.pb.h"

namespace numdesk {

class EnginePool;

// The failure of a document whose engine did not answer in time.
class EngineSilentException : public IoException {
 public:
  EngineSilentException();
};

// The failure of a request that never left: its first engine failed, and no other became idle
// before the job stopped waiting. No engine ever held it, so its document was not touched.
class RequestNotSentException : public std::runtime_error {
 public:
  RequestNotSentException();
};

// Hands the exception that `failure` holds to `use`: the one place where a request's failure
// is taken apart.
template <class Use>
std::invoke_result_t<Use, const std::exception&> WithFailure(const std::exception_ptr& failure,
                                                             Use&& use) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return use(error);
  }
}

class EnginePipeline final : public JobPipeline {
 public:
  // `wake_fd`, when not -1, ends a wait once it is readable, until the pipeline drains.
  explicit EnginePipeline(EnginePool& pool, int wake_fd = -1);
  // Every loan left ends as ReleaseAll ends it.
  ~EnginePipeline() override;
  EnginePipeline(const EnginePipeline&) = delete;
  EnginePipeline& operator=(const EnginePipeline&) = delete;

  // Lends an idle engine to `key`; false when none is idle. Throws IoException when the pool
  // has no engine at all. A key holds one engine at a time.
  bool Lend(std::size_t key) override;
  bool LendBehind(std::size_t key, std::size_t ahead) override;
  bool IsLent(std::size_t key) const override { return loans_.contains(key); }
  // Writes the request on the key's engine, which then owes a reply. With kOnce a failed
  // write replaces that engine and the same bytes go to the next idle engine instead: at once
  // when one is idle, else from a later Lend or Wait, before any new key is lent. A write that
  // fails for good throws and ends the key's loan, its engine replaced: the throw is the
  // request's one failure. (One that fails later, from a Lend or Wait, comes with the next
  // wait.)
  void Send(std::size_t key, const FramedRequest& request, WriteRetry retry) override;
  // The loan ends: the engine goes back to the pool when it owes nothing and its pipe is
  // sound, else it is closed and replaced. Every loan ends this way unless the job discards
  // what the engine holds with Abandon.
  void Release(std::size_t key) override;
  // The loan ends with the engine closed and replaced, whatever it was doing.
  void Abandon(std::size_t key) override;
  void ReleaseAll() override;
  // Loans whose engine owes a reply.
  std::size_t Owing() const override;
  bool IsOwing(std::size_t key) const override;

  // Waits up to `timeout` for replies, and returns those that are complete (none when the
  // wait timed out or was woken: by the wake-up descriptor, or by an engine of the pool that
  // became idle). While draining, once a request's bound has passed, what has arrived is read
  // once more; then an engine still owing it is given up and its key completes with
  // EngineSilentException, and a request still waiting for an engine with
  // RequestNotSentException.
  std::vector<Completion> Wait(std::chrono::milliseconds timeout) override;
  // From now on nothing new goes out (a request whose write failed still does, once an engine
  // is idle): waits no longer watch the wake-up descriptor, and each owed request is bounded
  // by the pool's silence bound, counted from its send or from this call, whichever is later.
  void Drain() override;
  bool draining() const override { return drain_start_.has_value(); }

 private:
  struct Loan {
    std::uint64_t id = 0;
    bool owing = false;
    bool broken = false;  // its pipe failed: it must not go back to the pool
    ReplyReader reader;   // the reply's bytes so far
    // A request whose write failed, waiting for an idle engine; `id` is the engine given up.
    // It shares the bytes that the first write sent: nothing is built again.
    std::optional<FramedRequest> unsent;
    std::exception_ptr failure;  // the unsent request's own, for the next wait to give
    std::chrono::steady_clock::time_point sent{};  // when its request last left or waited
    // Lent the engine of the key `ahead`, whose reply comes first: this key's engine is read
    // through that key's loan until then. Its request is kept meanwhile, to go to another
    // engine should that one be lost before it answered.
    std::optional<std::size_t> ahead;
    std::optional<FramedRequest> request;
    std::optional<std::size_t> behind;  // the key lent this engine after this one
    bool close_after = false;           // a key behind it went: the engine ends after this reply
  };

  // Writes the loan's unsent request on an idle engine; false while none is idle. Throws
  // IoException when the pool has no engine at all or the write fails.
  bool WriteUnsent(Loan& loan);
  // Unsent requests go out in key order; false while one still waits for an engine. A request
  // that fails for good keeps its key owing until the next wait gives it its failure.
  bool WriteWaiting();
  // While draining, shortens `timeout` to the earliest deadline of an owed request; whether
  // one has passed.
  bool BoundByDrain(std::chrono::milliseconds& timeout) const;
  std::chrono::steady_clock::time_point DeadlineOf(const Loan& loan) const;
  // Reads all that `fd` has for the loan: a complete reply or a failure, else nothing yet.
  std::optional<Completion> ReadFrom(Loan& loan, int fd);
  // Takes the reply of `key` from its engine's pipe, and then, once that reply is in, the key
  // behind it takes the engine over, with the bytes that came past the reply.
  void TakeFrom(std::size_t key, int fd, std::vector<Completion>& done);
  // The key lent behind the loan no longer waits on its engine: that engine ended before
  // answering the key ahead, and the request goes to the next idle engine instead.
  void SendElsewhere(Loan& ended);
  // A key lent behind another leaves before its reply: the engine it shared ends once the reply
  // owed ahead of it is in (it may hold what the request behind left, such as a stamp).
  void LeaveBehind(const Loan& loan);
  // Whether a loan other than `key`'s holds the engine `id`: a key that took it over.
  bool HeldByAnother(std::uint64_t id, std::size_t key) const;
  // The whole reply of the loan's engine, an error reply as the completion's failure.
  static Completion Answered(Loan& loan, numerel::ResponseWrapper reply);
  // The completion joins `done`; a failure ends its loan, and one that lost the engine gives
  // it up.
  void Finish(Completion completion, std::vector<Completion>& done);
  // Ends the key's loan with its engine killed and reaped.
  void GiveUp(std::size_t key);
  // Ends the key's loan, the engine ended by `end`.
  void EndLoan(std::size_t key, void (EnginePool::*end)(std::uint64_t) noexcept);
  void GiveUpSilent(std::vector<Completion>& done);

  EnginePool& pool_;
  const int wake_fd_;
  const std::shared_ptr<const platform::UniqueFd> idle_watch_;
  std::map<std::size_t, Loan> loans_;
  std::optional<std::chrono::steady_clock::time_point> drain_start_;
};

}  // namespace numdesk
