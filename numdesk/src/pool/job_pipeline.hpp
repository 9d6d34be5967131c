#pragma once
// What a job sees of the engines it borrows: keys (its list positions) lent an engine each,
// requests sent on them, and replies taken in whatever order they come. EnginePipeline is the
// one behind a real run; tests drive a job's stages through a fake of their own.
#include <chrono>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "protocol/framed_request.hpp"
#include "protocol/numerel.pb.h"

namespace numdesk {

// Whether a request whose write fails may go to another engine. A save may not: it must reach
// the engine that holds the stamp it saves.
enum class WriteRetry { kNone, kOnce };

class JobPipeline {
 public:
  struct Completion {
    std::size_t key;
    numerel::ResponseWrapper reply;  // when there is no failure
    // An error reply, a failed pipe or a silent engine. The key's loan has ended with it, as
    // Release ends a loan: an engine that answered with an error goes back to the pool.
    std::exception_ptr failure;

    // The failure's text, as the document's log line and CSV row give it.
    std::string FailureText() const;
    // Whether the engine was lost with the request (its pipe failed, or it stayed silent)
    // rather than answering: a document that it was writing may be left torn.
    bool EngineLost() const;
  };

  virtual ~JobPipeline() = default;

  // Lends an idle engine to `key`; false when none is idle. Throws IoException when the pool
  // has no engine at all. A key holds one engine at a time.
  virtual bool Lend(std::size_t key) = 0;
  // Lends `key` the engine of `ahead`, whose request (a save) leaves that engine free for
  // another: the request sent for `key` waits on that engine's pipe and is taken up while the
  // save's document reaches the disk, its reply coming after the save's. False when that engine
  // cannot take it: `ahead` owes no reply, or already has a key behind it.
  virtual bool LendBehind(std::size_t /*key*/, std::size_t /*ahead*/) { return false; }
  virtual bool IsLent(std::size_t key) const = 0;
  // Writes the request on the key's engine, which then owes a reply. With WriteRetry::kOnce a
  // failed write may go to another engine, as the same bytes; a write that fails for good
  // throws and ends the key's loan: the throw is the request's one failure.
  virtual void Send(std::size_t key, const FramedRequest& request, WriteRetry retry) = 0;
  // The loan ends: the engine goes back to the pool when it owes nothing and is sound.
  virtual void Release(std::size_t key) = 0;
  // The loan ends with the engine closed and replaced, whatever it was doing.
  virtual void Abandon(std::size_t key) = 0;
  // Every loan ends as Release ends it: an engine that still owes a reply is closed and
  // replaced, and its reply is never read.
  virtual void ReleaseAll() = 0;
  // Loans whose engine owes a reply.
  virtual std::size_t Owing() const = 0;
  virtual bool IsOwing(std::size_t key) const = 0;
  // Waits up to `timeout` for replies and returns those that are complete, possibly none.
  virtual std::vector<Completion> Wait(std::chrono::milliseconds timeout) = 0;
  // From now on nothing new goes out, and waits are bounded by the pool's silence bound.
  virtual void Drain() = 0;
  virtual bool draining() const = 0;
};

}  // namespace numdesk
