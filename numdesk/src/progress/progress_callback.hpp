#pragma once
// What a window calls when the user cancels the work of a worker.
namespace numdesk {

class ProgressCallback {
 public:
  virtual ~ProgressCallback() = default;
  virtual void Cancel() = 0;
};

}  // namespace numdesk
