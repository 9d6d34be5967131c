// The recorder: writes the records of updates begun ahead of their saves on a thread of its own,
// each on the disk before it counts as written, and tells the caller how each went.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "durable/journal_ring_parts.hpp"
#include "platform/log.hpp"

namespace quirepdf::durable {

std::expected<void, platform::IoError> JournalRing::write_begun(std::size_t index,
                                                                const JournalRecord& record) {
  auto written = own_file().write_durably(index, journal_slot_bytes(record));
  if (!written) {
    // Whatever reached the entry speaks for no update.
    (void)own_file().write_state(index, journal_ended_state());
    free_.push_back(index);
  }
  return written;
}

void JournalRing::start_begun(std::size_t index, const JournalRecord& record) {
  recorded_.erase(index);
  // A child forked from a process with a recorder has none of its own: it writes at once.
  if (recorder_.joinable() && recorder_process_ != ::getpid()) {
    recorded_.insert_or_assign(index, own_file().write_durably(index, journal_slot_bytes(record)));
    return;
  }
  recording_.push_back({index, journal_slot_bytes(record)});
  if (!recorder_.joinable()) {
    recorder_process_ = ::getpid();
    recorder_ = std::thread([this] { record_loop(); });
  }
}

std::expected<void, platform::IoError> JournalRing::wait_begun(std::unique_lock<std::mutex>& lock,
                                                               std::size_t index) {
  const auto queued = [&] {
    return std::ranges::any_of(recording_, [&](const auto& job) { return job.first == index; });
  };
  recorded_cv_.wait(lock, [&] { return recorded_.contains(index) || !queued(); });
  // Not known after the folder changed: the entry went with the folder before.
  if (!recorded_.contains(index) || !own_)
    return std::unexpected(
        platform::IoError(platform::IoErrorKind::NotFound, "the journal folder changed"));
  auto result = std::move(recorded_.extract(index).mapped());
  if (!result) {
    // Whatever reached the entry speaks for no update.
    (void)own_file().write_state(index, journal_ended_state());
    free_.push_back(index);
  }
  return result;
}

void JournalRing::drop_begun(std::unique_lock<std::mutex>& lock, std::size_t index) {
  if (!wait_begun(lock, index)) return;
  (void)own_file().write_state(index, journal_ended_state());
  free_.push_back(index);
}

void JournalRing::record_loop() {
  std::unique_lock lock(mutex);
  while (true) {
    to_record_.wait(lock, [this] { return stopping_recorder_ || !recording_.empty(); });
    if (recording_.empty()) return;
    // Left in the queue while it is written, so that a waiter knows it is under way.
    const auto& [index, bytes] = recording_.front();
    const JournalFile& file = own_file();
    lock.unlock();
    auto written = file.write_durably(index, bytes);
    lock.lock();
    recorded_.insert_or_assign(index, std::move(written));
    recording_.pop_front();
    // Told once the lock is free, so that a waiter does not wake only to wait for it.
    lock.unlock();
    recorded_cv_.notify_all();
    lock.lock();
  }
}

void JournalRing::stop_recorder(std::unique_lock<std::mutex>& lock) {
  if (!recorder_.joinable()) return;
  stopping_recorder_ = true;
  to_record_.notify_one();
  lock.unlock();
  recorder_.join();
  lock.lock();
  stopping_recorder_ = false;
}

std::expected<void, platform::IoError> write_begun_journal(std::size_t index,
                                                           const JournalRecord& record) {
  std::scoped_lock lock(the_ring().mutex);
  return the_ring().write_begun(index, record);
}

void start_begun_journal(std::size_t index, const JournalRecord& record) {
  {
    std::scoped_lock lock(the_ring().mutex);
    the_ring().start_begun(index, record);
  }
  the_ring().wake_recorder();
}

std::expected<void, platform::IoError> wait_begun_journal(std::size_t index) {
  std::unique_lock lock(the_ring().mutex);
  return the_ring().wait_begun(lock, index);
}

void drop_begun_journal(std::size_t index) {
  std::unique_lock lock(the_ring().mutex);
  the_ring().drop_begun(lock, index);
}

}  // namespace quirepdf::durable
