#pragma once
// Which reporter currently reports to a window: the window's flush timer finds its worker's
// reporter here. A newer reporter for the same window replaces the entry, and an older one
// being destroyed never clears it. Beside it, whether the window has told its worker to stop,
// which a reporter made afterwards reads here, since it never waits for the window's thread.
// Entries are never erased.
#include <QObject>

#include <functional>
#include <mutex>
#include <unordered_map>

namespace numdesk {

class ProgressReporter;

class ProgressRegistry {
 public:
  static ProgressRegistry& Instance();

  void Register(const QObject* window, ProgressReporter* reporter);
  // Clears the window's entry only while it still names `reporter`. Waits for a running
  // WithReporter, so a reporter is never used once this has returned.
  void Unregister(const QObject* window, ProgressReporter* reporter);
  // Runs `action` on the window's reporter, which cannot be unregistered meanwhile; false
  // without a reporter, else what `action` returns.
  bool WithReporter(const QObject* window, const std::function<bool(ProgressReporter&)>& action);
  // The window's reporter; null when it has none.
  ProgressReporter* Find(const QObject* window) const;

  // Set by the window's cancel state when it cancels its worker, cleared when a worker starts.
  void MarkCanceled(const QObject* window, bool canceled);
  bool IsCanceled(const QObject* window) const;

 private:
  struct Entry {
    ProgressReporter* reporter = nullptr;
    bool canceled = false;
  };

  mutable std::mutex mutex_;
  std::unordered_map<const QObject*, Entry> entries_;
};

}  // namespace numdesk
