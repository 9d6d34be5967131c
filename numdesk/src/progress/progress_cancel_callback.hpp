#pragma once
// The cancel callback of a reporter: sets the reporter's cancel flag. The flag is shared with
// the reporter, so a window calling the callback while the worker ends writes to live memory.
#include <atomic>
#include <cstdint>
#include <memory>

#include "progress/progress_callback.hpp"

namespace numdesk {

using CancelFlag = std::atomic<std::int32_t>;

class ProgressCancelCallback : public ProgressCallback {
 public:
  explicit ProgressCancelCallback(std::shared_ptr<CancelFlag> flag) : flag_(std::move(flag)) {}
  // 0 becomes 1; a flag already set stays set.
  void Cancel() override;

 private:
  std::shared_ptr<CancelFlag> flag_;
};

}  // namespace numdesk
