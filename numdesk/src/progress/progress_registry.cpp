/*
 * A process-wide registry, made on first use, that maps each window to its current reporter and
 * its cancel mark under one mutex.
 */
#include "progress/progress_registry.hpp"

namespace numdesk {

ProgressRegistry& ProgressRegistry::Instance() {
  static ProgressRegistry registry;
  return registry;
}

void ProgressRegistry::Register(const QObject* window, ProgressReporter* reporter) {
  std::lock_guard lock(mutex_);
  // operator[] makes a missing entry and keeps any cancel mark already set there.
  entries_[window].reporter = reporter;
}

void ProgressRegistry::Unregister(const QObject* window, ProgressReporter* reporter) {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(window);
  // Only the reporter still named is cleared, so an older reporter destroyed after a newer one
  // registered leaves the newer one in place.
  if (entry != entries_.end() && entry->second.reporter == reporter)
    entry->second.reporter = nullptr;
}

bool ProgressRegistry::WithReporter(const QObject* window,
                                    const std::function<bool(ProgressReporter&)>& action) {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(window);
  if (entry == entries_.end() || entry->second.reporter == nullptr) return false;
  // The action runs while the lock is held, so Unregister waits until it returns.
  return action(*entry->second.reporter);
}

ProgressReporter* ProgressRegistry::Find(const QObject* window) const {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(window);
  return entry == entries_.end() ? nullptr : entry->second.reporter;
}

void ProgressRegistry::MarkCanceled(const QObject* window, bool canceled) {
  std::lock_guard lock(mutex_);
  entries_[window].canceled = canceled;
}

bool ProgressRegistry::IsCanceled(const QObject* window) const {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(window);
  return entry != entries_.end() && entry->second.canceled;
}

}  // namespace numdesk
