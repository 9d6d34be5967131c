/*
 * Follows the pool's start outcome through a descriptor from watchIdle. It checks once right away
 * and again each time the notifier fires. Once starting is over, it reports a total failure
 * through the callback and deletes itself.
 */
#include "shell/engine_start_watch.hpp"

#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <utility>

#include "pool/engine_pool.hpp"

namespace numdesk {

EngineStartWatch::EngineStartWatch(EnginePool& pool,
                                   std::function<void(const std::string&)> none_left,
                                   QObject* parent)
    : QObject(parent),
      pool_(pool),
      none_left_(std::move(none_left)),
      changes_(pool.watchIdle()),
      notifier_(new QSocketNotifier(changes_->get(), QSocketNotifier::Read, this)) {
  connect(notifier_, &QSocketNotifier::activated, this, &EngineStartWatch::Look);
  // The starts may have settled before the watch began.
  QTimer::singleShot(0, this, &EngineStartWatch::Look);
}

EngineStartWatch::~EngineStartWatch() = default;

void EngineStartWatch::Look() {
  // The queued first Look and a notifier signal can both arrive; once the outcome is known, the
  // later one returns here.
  if (!notifier_->isEnabled()) return;
  std::uint64_t changes = 0;
  [[maybe_unused]] const ssize_t cleared = ::read(changes_->get(), &changes, sizeof(changes));
  const EnginePool::StartOutcome outcome = pool_.startOutcome();
  if (outcome.state == EnginePool::StartOutcome::State::Starting) return;
  notifier_->setEnabled(false);
  if (outcome.state == EnginePool::StartOutcome::State::NoneLeft && none_left_)
    none_left_(outcome.lossReason);
  deleteLater();
}

}  // namespace numdesk
