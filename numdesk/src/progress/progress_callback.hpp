#pragma once
// What a window calls when the user cancels the work of a worker.
#include <memory>

namespace numdesk {

class ProgressCallback {
 public:
  virtual ~ProgressCallback() = default;
  virtual void Cancel() = 0;
};

// Windows hold their workers' callbacks weakly: one whose worker is gone has nothing to cancel.
inline void CancelIfAlive(const std::weak_ptr<ProgressCallback>& callback) {
  if (const auto alive = callback.lock()) alive->Cancel();
}

}  // namespace numdesk
