#include "pool/engine_pipeline.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>

#include <fmt/format.h>

#include "errors/translate_engine_error.hpp"
#include "platform/frame.hpp"
#include "pool/engine_connection.hpp"
#include "pool/engine_pool.hpp"

namespace numdesk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 64 * 1024;

int PollMilliseconds(std::chrono::milliseconds timeout) {
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
}

}  // namespace

EngineSilentException::EngineSilentException()
    : IoException("The engine did not answer; the document was left as it was or is taken back "
                  "at its next opening.",
                  0) {}

EnginePipeline::EnginePipeline(EnginePool& pool, int wake_fd) : pool_(pool), wake_fd_(wake_fd) {}

EnginePipeline::~EnginePipeline() {
  while (!loans_.empty()) Release(loans_.begin()->first);
}

bool EnginePipeline::Lend(std::size_t key) {
  const std::uint64_t id = pool_.acquire();
  if (id == 0) return false;
  loans_[key] = Loan{.id = id, .owing = false, .broken = false, .inbox = {}};
  return true;
}

void EnginePipeline::Send(std::size_t key, const numerel::RequestWrapper& request, int retry) {
  Loan& loan = loans_.at(key);
  loan.owing = true;
  loan.inbox.clear();
  try {
    pool_.send(request, loan.id, retry);
  } catch (const IoException&) {
    loan.broken = true;
    throw;
  }
}

void EnginePipeline::Release(std::size_t key) {
  const auto found = loans_.find(key);
  if (found == loans_.end()) return;
  const Loan loan = std::move(found->second);
  loans_.erase(found);
  if (loan.owing || loan.broken)
    pool_.abandon(loan.id);
  else
    pool_.release(loan.id);
}

void EnginePipeline::Abandon(std::size_t key) {
  const auto found = loans_.find(key);
  if (found == loans_.end()) return;
  const std::uint64_t id = found->second.id;
  loans_.erase(found);
  pool_.abandon(id);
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
  if (!drain_deadline_) drain_deadline_ = Clock::now() + pool_.silenceBound();
}

std::vector<EnginePipeline::Completion> EnginePipeline::Wait(std::chrono::milliseconds timeout) {
  std::vector<Completion> done;
  std::vector<pollfd> fds;
  std::vector<std::size_t> keys;
  // The connections stay alive while polled: only this pipeline ends their loans.
  std::vector<std::shared_ptr<EngineConnection>> polled;
  for (auto& [key, loan] : loans_) {
    if (!loan.owing) continue;
    try {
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
  if (!done.empty()) return done;
  if (drain_deadline_) {
    const auto now = Clock::now();
    if (now >= *drain_deadline_) return GiveUpSilent();
    timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(*drain_deadline_ - now));
  } else if (wake_fd_ >= 0) {
    fds.push_back({wake_fd_, POLLIN, 0});
  }
  const int ready = ::poll(fds.data(), fds.size(), PollMilliseconds(timeout));
  if (ready <= 0) return done;  // a timeout, or a signal: the caller waits again
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (fds[i].revents != 0) ReadFrom(keys[i], loans_.at(keys[i]), fds[i].fd, done);
  return done;
}

void EnginePipeline::ReadFrom(std::size_t key, Loan& loan, int fd, std::vector<Completion>& done) {
  const auto fail = [&](IoException error) {
    loan.owing = false;
    loan.broken = true;
    done.push_back({key, {}, std::make_exception_ptr(std::move(error))});
  };
  std::array<char, kReadChunk> chunk;
  const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
  if (got == 0) return fail(IoException("The engine closed its pipe before it replied.", 0));
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    return fail(IoException::FromSystemError(errno));
  }
  loan.inbox.append(chunk.data(), static_cast<std::size_t>(got));
  if (loan.inbox.size() < platform::kFrameHeaderSize) return;
  const std::uint32_t length = platform::frame_length(
      std::span<const std::uint8_t, platform::kFrameHeaderSize>(
          reinterpret_cast<const std::uint8_t*>(loan.inbox.data()), platform::kFrameHeaderSize));
  if (length > kMaxReplyLength)
    return fail(IoException(fmt::format("The engine's reply of {} bytes is longer than the limit "
                                        "of {} bytes.",
                                        length, kMaxReplyLength),
                            0));
  if (loan.inbox.size() < platform::kFrameHeaderSize + length) return;
  Completion completion{key, {}, nullptr};
  if (!completion.reply.ParseFromArray(loan.inbox.data() + platform::kFrameHeaderSize,
                                       static_cast<int>(length)))
    return fail(IoException("The engine's reply is not a valid response.", 0));
  loan.owing = false;
  loan.inbox.clear();
  try {
    translateEngineError(completion.reply);
  } catch (const std::exception&) {
    completion.failure = std::current_exception();
  }
  done.push_back(std::move(completion));
}

std::vector<EnginePipeline::Completion> EnginePipeline::GiveUpSilent() {
  std::vector<Completion> done;
  for (auto found = loans_.begin(); found != loans_.end();) {
    if (!found->second.owing) {
      ++found;
      continue;
    }
    // Shut down, so that the engine stops by itself once it runs again.
    pool_.abandon(found->second.id);
    done.push_back({found->first, {}, std::make_exception_ptr(EngineSilentException())});
    found = loans_.erase(found);
  }
  return done;
}

}  // namespace numdesk
