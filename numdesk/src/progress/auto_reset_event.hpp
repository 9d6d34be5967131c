#pragma once
// An event that wakes one waiter and resets itself: a worker waits on it for the user's answer
// to a question, and the window thread sets it.
#include <condition_variable>
#include <mutex>

namespace numdesk {

class AutoResetEvent {
 public:
  void Set();
  // Blocks until the event is set, then resets it.
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable signalled_changed_;
  bool signalled_ = false;
};

}  // namespace numdesk
