// The shrinking: once the process is idle and its saves are synced, the free entries at the end
// of its own journal file go, so that openers read less of it.
#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "durable/journal_ring_parts.hpp"
#include "platform/log.hpp"

namespace quirepdf::durable {

void JournalRing::settle_when_idle() {
  idle_work_ = false;
  shrink_when_settled_ = true;
  if (syncing_.empty()) shrink_when_synced();
}

void JournalRing::settle(std::unique_lock<std::mutex>& lock) {
  settle_when_idle();
  await_synced(lock);
  shrink_when_synced();
}

void JournalRing::shrink_when_synced() {
  if (!shrink_when_settled_ || !own_) return;
  shrink_when_settled_ = false;
  shrink_own_file();
}

void JournalRing::shrink_own_file() {
  const JournalFile& file = own_file();
  const std::string_view bytes = file.read_all(read_);
  const std::set<std::size_t> free(free_.begin(), free_.end());
  std::vector<std::size_t> locked;
  const std::size_t before = bytes.size() / kJournalSlotSize;
  std::size_t count = before;
  for (; count > kLaidOutEntries; --count) {
    const std::size_t index = count - 1;
    if (free.contains(index)) continue;
    const std::string_view seen = bytes.substr(index * kJournalSlotSize, kJournalSlotSize);
    if (held_.contains(index) || use_of(seen, file.device()) != EntryUse::Free ||
        !file.try_lock(index))
      break;
    locked.push_back(index);
    // Read again now that no other writer can be changing it.
    if (use_of(file.read_entry(index), file.device()) != EntryUse::Free) break;
  }
  if (count < before) file.cut_to(count);
  for (const std::size_t index : locked) file.unlock(index);
}

bool journal_idle_work() {
  std::scoped_lock lock(the_ring().mutex);
  return the_ring().idle_work();
}

void settle_journal() {
  std::unique_lock lock(the_ring().mutex);
  the_ring().settle(lock);
}

void start_journal_sync() {
  std::scoped_lock lock(the_ring().mutex);
  the_ring().settle_when_idle();
}

}  // namespace quirepdf::durable
