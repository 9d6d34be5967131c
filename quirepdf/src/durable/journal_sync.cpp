// The syncer: puts the documents of complete updates on the disk on a thread of its own and
// ends their records; and the reclaimer, which ends with one sync of the filesystem the
// records of writers that died after their updates were whole.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "durable/journal_ring_parts.hpp"
#include "platform/log.hpp"

namespace quirepdf::durable {
namespace {

constexpr const char* kTarget = "quirepdf::cos::journal";

}  // namespace

std::uint64_t JournalRing::complete(std::size_t index, const platform::File& document) {
  adopt_after_fork();
  idle_work_ = true;
  const std::uint64_t number = completed_++;
  // Synced by the syncer while the caller goes on, with a descriptor of its own. A child
  // forked from a process with a syncer has none of its own: it syncs at once.
  platform::UniqueFd synced(::fcntl(document.fd(), F_DUPFD_CLOEXEC, 0));
  if (synced.valid() && (!syncer_.joinable() || syncer_process_ == ::getpid())) {
    (void)own_file().write_state(index, journal_saved_state());
    syncing_.push_back({index, number, std::move(synced)});
    if (!syncer_.joinable()) {
      syncer_process_ = ::getpid();
      syncer_ = std::thread([this] { sync_loop(); });
    }
    changed_.notify_all();
    return number;
  }
  if (auto at_once = document.sync_data(); !at_once) {
    not_synced(number, index, std::move(at_once.error()));
    return number;
  }
  (void)own_file().write_state(index, journal_ended_state());
  free_.push_back(index);
  return number;
}

void JournalRing::not_synced(std::uint64_t number, std::size_t index, platform::IoError error) {
  LOG_WARN(kTarget, "an update could not be synced; its journal stays for the next opener: {}",
           error.text());
  // No longer "saved": a sync of the file system would not write again what the failed one
  // dropped, so no writer may end the record after one. The document's next opener judges the
  // update against the file as it finds it, and cuts it if it is not whole.
  (void)own_file().write_state(index, journal_begun_state());
  abandon(index);
  unsynced_.insert_or_assign(number, std::move(error));
}

std::optional<platform::IoError> JournalRing::sync_failure(std::uint64_t first, std::uint64_t end) {
  std::optional<platform::IoError> failure;
  const auto asked = unsynced_.lower_bound(first);
  if (asked != unsynced_.end() && asked->first < end) failure = asked->second;
  // Whatever was not asked for by now never will be.
  unsynced_.erase(unsynced_.begin(), unsynced_.lower_bound(end));
  return failure;
}

void JournalRing::abandon(std::size_t index) {
  held_.erase(index);
  own_file().unlock(index);
}

void JournalRing::await_synced(std::unique_lock<std::mutex>& lock) {
  adopt_after_fork();
  changed_.wait(lock, [this] { return syncing_.empty(); });
}

void JournalRing::sync_loop() {
  std::unique_lock lock(mutex);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !syncing_.empty(); });
    if (syncing_.empty()) return;
    // Only these documents' own bytes: a sync of their whole filesystem would wait for
    // whatever else is being written there.
    std::vector<int> batch;
    for (const SyncedSave& save : syncing_) batch.push_back(save.document.get());
    lock.unlock();
    for (const int document : batch) (void)::sync_file_range(document, 0, 0, SYNC_FILE_RANGE_WRITE);
    std::vector<std::optional<platform::IoError>> failures;
    for (const int document : batch)
      failures.push_back(::fdatasync(document) == 0
                             ? std::nullopt
                             : std::optional(platform::IoError::last_os_error()));
    lock.lock();
    for (std::size_t at = 0; at < batch.size(); ++at) {
      const std::size_t index = syncing_[at].index;
      if (failures[at]) {
        not_synced(syncing_[at].number, index, std::move(*failures[at]));
      } else if (own_file().write_state(index, journal_ended_state())) {
        free_.push_back(index);
      } else {
        abandon(index);
      }
    }
    syncing_.erase(syncing_.begin(), syncing_.begin() + static_cast<std::ptrdiff_t>(batch.size()));
    if (syncing_.empty()) shrink_when_synced();
    changed_.notify_all();
  }
}

void JournalRing::stop_syncer(std::unique_lock<std::mutex>& lock) {
  if (!syncer_.joinable()) return;
  stopping_ = true;
  changed_.notify_all();
  lock.unlock();
  syncer_.join();
  lock.lock();
  stopping_ = false;
}

void JournalRing::start_reclaiming(std::vector<std::size_t> entries) {
  std::ranges::move(entries, std::back_inserter(to_reclaim_));
  if (reclaiming_) return;
  // A thread that finished its work needs the lock no more.
  if (reclaimer_.joinable()) reclaimer_.join();
  reclaiming_ = true;
  reclaimer_ = std::thread([this] { reclaim_loop(); });
}

void JournalRing::reclaim_loop() {
  std::unique_lock lock(mutex);
  while (!to_reclaim_.empty()) {
    const std::vector<std::size_t> batch = std::exchange(to_reclaim_, {});
    const int folder = folder_.get();
    lock.unlock();
    const bool synced = ::syncfs(folder) == 0;
    lock.lock();
    for (const std::size_t index : batch) {
      if (synced && own_file().write_state(index, journal_ended_state())) {
        free_.push_back(index);
      } else {
        abandon(index);
      }
    }
    std::ranges::sort(free_, std::greater{});
    changed_.notify_all();
  }
  reclaiming_ = false;
}

void JournalRing::stop_reclaimer(std::unique_lock<std::mutex>& lock) {
  if (!reclaimer_.joinable()) return;
  lock.unlock();
  reclaimer_.join();
  lock.lock();
}

void complete_journal(std::size_t index, const platform::File& document) {
  std::scoped_lock lock(the_ring().mutex);
  (void)the_ring().complete(index, document);
}

std::uint64_t completed_saves() {
  std::scoped_lock lock(the_ring().mutex);
  return the_ring().completed();
}

std::optional<platform::IoError> sync_failure(std::uint64_t first, std::uint64_t end) {
  std::scoped_lock lock(the_ring().mutex);
  return the_ring().sync_failure(first, end);
}

void abandon_journal(std::size_t index) {
  std::scoped_lock lock(the_ring().mutex);
  the_ring().abandon(index);
}

bool saves_syncing() {
  std::scoped_lock lock(the_ring().mutex);
  return the_ring().syncing();
}

void await_synced_saves() {
  std::unique_lock lock(the_ring().mutex);
  the_ring().await_synced(lock);
}

}  // namespace quirepdf::durable
