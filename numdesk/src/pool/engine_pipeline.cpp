#include "pool/engine_pipeline.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "errors/translate_engine_error.hpp"
#include "pool/engine_connection.hpp"
#include "pool/engine_pool.hpp"
#include "pool/reply_reader.hpp"

namespace numdesk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 64 * 1024;

int PollMilliseconds(std::chrono::milliseconds timeout) {
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
}

}  // namespace

EngineSilentException::EngineSilentException()
    : IoException("The engine did not answer in time and was stopped.", 0) {}

RequestNotSentException::RequestNotSentException()
    : std::runtime_error(
          "No engine became free to take the request before the run stopped; the "
          "document was not touched.") {}

EnginePipeline::EnginePipeline(EnginePool& pool, int wake_fd)
    : pool_(pool), wake_fd_(wake_fd), idle_watch_(pool.watchIdle()) {}

EnginePipeline::~EnginePipeline() { ReleaseAll(); }

bool EnginePipeline::Lend(std::size_t key) {
  if (!WriteWaiting()) return false;
  const std::uint64_t id = pool_.acquire();
  if (id == 0) return false;
  loans_[key] = Loan{.id = id,
                     .owing = false,
                     .broken = false,
                     .reader = {},
                     .unsent = {},
                     .failure = {},
                     .sent = {},
                     .ahead = {},
                     .request = {},
                     .behind = {},
                     .close_after = false};
  return true;
}

bool EnginePipeline::LendBehind(std::size_t key, std::size_t ahead) {
  if (draining() || loans_.contains(key) || !WriteWaiting()) return false;
  const auto found = loans_.find(ahead);
  if (found == loans_.end()) return false;
  Loan& first = found->second;
  if (!first.owing || first.unsent || first.failure || first.broken || first.ahead ||
      first.behind || first.close_after)
    return false;
  first.behind = key;
  Loan& loan = loans_[key];
  loan.id = first.id;
  loan.ahead = ahead;
  return true;
}

void EnginePipeline::Send(std::size_t key, const FramedRequest& request, WriteRetry retry) {
  Loan& loan = loans_.at(key);
  loan.owing = true;
  loan.reader.Clear();
  loan.sent = Clock::now();
  if (loan.ahead) loan.request = request;
  try {
    pool_.send(request, loan.id);
    return;
  } catch (const IoException&) {
    if (retry != WriteRetry::kOnce) {
      Abandon(key);
      throw;
    }
  }
  pool_.abandon(loan.id);
  if (loan.ahead) {
    // The pipe it shared failed: the key ahead finds that out at its next wait.
    loans_.at(*loan.ahead).behind.reset();
    loan.ahead.reset();
    loan.request.reset();
  }
  loan.unsent = request;
  try {
    WriteUnsent(loan);
  } catch (const std::exception&) {
    // Reported by the throw alone: nothing is left owing, so no wait reports it again.
    Abandon(key);
    throw;
  }
}

bool EnginePipeline::WriteUnsent(Loan& loan) {
  try {
    const std::uint64_t id = pool_.acquire();
    if (id == 0) return false;
    loan.id = id;
    loan.sent = Clock::now();
    pool_.send(*loan.unsent, id);
  } catch (const IoException&) {
    loan.unsent.reset();
    loan.broken = true;
    throw;
  }
  loan.unsent.reset();
  return true;
}

bool EnginePipeline::WriteWaiting() {
  for (auto& [key, loan] : loans_) {
    if (!loan.unsent) continue;
    try {
      if (!WriteUnsent(loan)) return false;
    } catch (const std::exception&) {
      // Still owing until the next wait gives the key its failure.
      loan.failure = std::current_exception();
    }
  }
  return true;
}

void EnginePipeline::Release(std::size_t key) {
  const auto found = loans_.find(key);
  if (found == loans_.end()) return;
  Loan loan = std::move(found->second);
  loans_.erase(found);
  if (loan.ahead) return LeaveBehind(loan);
  if (HeldByAnother(loan.id, key)) return;
  if (loan.owing || loan.broken || loan.close_after)
    pool_.abandon(loan.id);
  else
    pool_.release(loan.id);
  SendElsewhere(loan);
}

void EnginePipeline::Abandon(std::size_t key) { EndLoan(key, &EnginePool::abandon); }

void EnginePipeline::GiveUp(std::size_t key) { EndLoan(key, &EnginePool::kill); }

void EnginePipeline::EndLoan(std::size_t key, void (EnginePool::*end)(std::uint64_t) noexcept) {
  const auto found = loans_.find(key);
  if (found == loans_.end()) return;
  Loan loan = std::move(found->second);
  loans_.erase(found);
  if (loan.ahead) return LeaveBehind(loan);
  if (HeldByAnother(loan.id, key)) return;
  (pool_.*end)(loan.id);
  SendElsewhere(loan);
}

void EnginePipeline::SendElsewhere(Loan& ended) {
  if (!ended.behind) return;
  Loan& behind = loans_.at(*ended.behind);
  behind.ahead.reset();
  behind.unsent = std::move(behind.request);
  behind.request.reset();
  behind.reader.Clear();
  behind.sent = Clock::now();
}

void EnginePipeline::LeaveBehind(const Loan& loan) {
  const auto ahead = loans_.find(*loan.ahead);
  if (ahead == loans_.end()) return;
  ahead->second.behind.reset();
  if (loan.owing) ahead->second.close_after = true;
}

bool EnginePipeline::HeldByAnother(std::uint64_t id, std::size_t key) const {
  return std::ranges::any_of(loans_, [&](const auto& entry) {
    return entry.first != key && entry.second.id == id && !entry.second.unsent &&
           !entry.second.ahead;
  });
}

void EnginePipeline::ReleaseAll() {
  while (!loans_.empty()) Release(loans_.begin()->first);
}

std::size_t EnginePipeline::Owing() const {
  std::size_t owing = 0;
  for (const auto& [key, loan] : loans_) owing += loan.owing ? 1 : 0;
  return owing;
}

bool EnginePipeline::IsOwing(std::size_t key) const {
  const auto found = loans_.find(key);
  return found != loans_.end() && found->second.owing;
}

void EnginePipeline::Drain() {
  if (!drain_start_) drain_start_ = Clock::now();
}

std::vector<EnginePipeline::Completion> EnginePipeline::Wait(std::chrono::milliseconds timeout) {
  WriteWaiting();
  std::vector<Completion> done;
  std::vector<pollfd> fds;
  std::vector<std::size_t> keys;
  // The connections stay alive while polled: only this pipeline ends their loans.
  std::vector<std::shared_ptr<EngineConnection>> polled;
  for (auto& [key, loan] : loans_) {
    if (!loan.owing || loan.unsent || loan.ahead) continue;
    try {
      if (loan.failure) std::rethrow_exception(std::exchange(loan.failure, nullptr));
      std::shared_ptr<EngineConnection> connection = pool_.lookup(loan.id);
      if (!connection->pipe) throw IoException("The engine has not connected yet.", 0);
      fds.push_back({connection->pipe->fd(), POLLIN, 0});
      keys.push_back(key);
      polled.push_back(std::move(connection));
    } catch (const std::exception&) {
      loan.owing = false;
      loan.broken = true;
      done.push_back({key, {}, std::current_exception()});
    }
  }
  if (!done.empty()) {
    for (const Completion& completion : done) Release(completion.key);
    return done;
  }
  const bool overdue = BoundByDrain(timeout);
  if (!drain_start_ && wake_fd_ >= 0) fds.push_back({wake_fd_, POLLIN, 0});
  // An engine given back to the pool, by this job or another, ends the wait of a job that has
  // a request to place.
  const std::size_t idle_at = fds.size();
  fds.push_back({idle_watch_->get(), POLLIN, 0});
  const int ready = ::poll(fds.data(), fds.size(), PollMilliseconds(timeout));
  if (ready > 0) {
    if ((fds[idle_at].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t cleared = ::read(idle_watch_->get(), &count, sizeof(count));
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (fds[i].revents != 0) TakeFrom(keys[i], fds[i].fd, done);
  }
  if (overdue) GiveUpSilent(done);
  return done;
}

Clock::time_point EnginePipeline::DeadlineOf(const Loan& loan) const {
  return std::max(loan.sent, *drain_start_) + pool_.silenceBound();
}

bool EnginePipeline::BoundByDrain(std::chrono::milliseconds& timeout) const {
  if (!drain_start_) return false;
  std::optional<Clock::time_point> first;
  for (const auto& [key, loan] : loans_)
    if (loan.owing && !loan.ahead)
      first = std::min(first.value_or(Clock::time_point::max()), DeadlineOf(loan));
  if (!first) return false;
  const auto now = Clock::now();
  const bool overdue = now >= *first;
  // Past a bound the engines are looked at once more, without waiting, before any of them is
  // called silent: a reply that came just now is still taken.
  timeout = overdue ? std::chrono::milliseconds(0)
                    : std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(*first - now));
  return overdue;
}

std::optional<EnginePipeline::Completion> EnginePipeline::ReadFrom(Loan& loan, int fd) {
  const auto fail = [&](IoException error) {
    loan.owing = false;
    loan.broken = true;
    return Completion{0, {}, std::make_exception_ptr(std::move(error))};
  };
  std::array<char, kReadChunk> chunk;
  // Everything that is there: a reply may have arrived whole in more than one chunk.
  while (true) {
    const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (got == 0) return fail(ReplyCutShort());
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
      return fail(IoException::FromSystemError(errno));
    }
    loan.reader.Append(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    auto taken = loan.reader.Take();
    if (!taken) return fail(std::move(taken.error()));
    if (*taken) return Answered(loan, std::move(**taken));
  }
}

void EnginePipeline::TakeFrom(std::size_t key, int fd, std::vector<Completion>& done) {
  std::optional<Completion> completion = ReadFrom(loans_.at(key), fd);
  if (!completion) return;
  completion->key = key;
  Loan& loan = loans_.at(key);
  std::optional<std::size_t> next;
  if (loan.behind && !completion->EngineLost()) {
    next = std::exchange(loan.behind, std::nullopt);
    Loan& behind = loans_.at(*next);
    behind.reader = std::move(loan.reader);
    behind.ahead.reset();
    behind.request.reset();
  }
  Finish(std::move(*completion), done);
  if (!next) return;
  // Its reply may have come whole with the one before: the pipe has nothing more to wake a wait.
  Loan& behind = loans_.at(*next);
  auto taken = behind.reader.Take();
  if (!taken) {
    behind.owing = false;
    behind.broken = true;
    return Finish({*next, {}, std::make_exception_ptr(std::move(taken.error()))}, done);
  }
  if (*taken) {
    Completion answered = Answered(behind, std::move(**taken));
    answered.key = *next;
    Finish(std::move(answered), done);
  }
}

EnginePipeline::Completion EnginePipeline::Answered(Loan& loan, numerel::ResponseWrapper reply) {
  // The reply was read whole: whatever it says, the engine owes nothing and is sound.
  loan.owing = false;
  Completion completion{0, std::move(reply), nullptr};
  try {
    translateEngineError(completion.reply);
  } catch (const std::exception&) {
    completion.failure = std::current_exception();
  }
  return completion;
}

void EnginePipeline::Finish(Completion completion, std::vector<Completion>& done) {
  const std::size_t key = completion.key;
  const bool failed = completion.failure != nullptr;
  const bool lost = completion.EngineLost();
  done.push_back(std::move(completion));
  // An engine whose pipe failed may still run: it is stopped before anyone opens its document.
  if (lost)
    GiveUp(key);
  else if (failed)
    Release(key);
}

void EnginePipeline::GiveUpSilent(std::vector<Completion>& done) {
  const auto now = Clock::now();
  for (auto found = loans_.begin(); found != loans_.end();) {
    Loan& loan = found->second;
    // One lent behind another is answered after it: the bound of the one ahead is its own.
    if (!loan.owing || loan.ahead || now < DeadlineOf(loan)) {
      ++found;
      continue;
    }
    // Killed, so that it writes nothing more and holds no lock of the document when the job
    // opens it again. A request that never left has no engine of its own any more (the id
    // names the one given up already).
    if (loan.unsent)
      pool_.abandon(loan.id);
    else
      pool_.kill(loan.id);
    SendElsewhere(loan);
    done.push_back({found->first,
                    {},
                    loan.unsent ? std::make_exception_ptr(RequestNotSentException())
                                : std::make_exception_ptr(EngineSilentException())});
    found = loans_.erase(found);
  }
}

}  // namespace numdesk
