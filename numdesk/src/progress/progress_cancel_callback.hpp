#pragma once
// The cancel callback of a reporter: sets the reporter's cancel flag. The flag is shared with
// the reporter, so a window calling the callback while the worker ends writes to live memory.
// A worker waiting on its engines polls the callback's wake-up descriptor, which becomes
// readable with the flag, so a cancel reaches it at once.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/unique_fd.hpp"
#include "progress/progress_callback.hpp"

namespace numdesk {

using CancelFlag = std::atomic<std::int32_t>;

class ProgressCancelCallback : public ProgressCallback {
 public:
  explicit ProgressCancelCallback(std::shared_ptr<CancelFlag> flag);
  // 0 becomes 1; a flag already set stays set.
  void Cancel() override;
  // Readable once the flag is set; -1 when no descriptor could be made (then waits time out).
  int wake_fd() const noexcept { return wake_.get(); }

 private:
  std::shared_ptr<CancelFlag> flag_;
  platform::UniqueFd wake_;
};

}  // namespace numdesk
