#include "progress/flush_timer.hpp"

#include <QMetaObject>
#include <QTimer>

#include "messages/thread_handover.hpp"
#include "progress/progress_reporter.hpp"

namespace numdesk {
namespace {

constexpr int kFlushIntervalMs = 400;

QString TimerName() { return QStringLiteral("flushTimer%1").arg(ProgressReporter::FLUSH_TIMER_ID); }

QTimer* FindTimer(QObject* window) {
  return window->findChild<QTimer*>(TimerName(), Qt::FindDirectChildrenOnly);
}

}  // namespace

void ArmFlushTimer(QObject* window) {
  const auto arm = [window] {
    QTimer* timer = FindTimer(window);
    if (timer == nullptr) {
      timer = new QTimer(window);
      timer->setObjectName(TimerName());
      // A precise timer never fires early: batches stay at least 400 ms apart.
      timer->setTimerType(Qt::PreciseTimer);
      QObject::connect(timer, &QTimer::timeout, timer,
                       [window] { ProgressReporter::OnFlushTimer(window); });
    }
    timer->start(kFlushIntervalMs);
  };
  // Queued to the window's thread when armed from a worker; dropped if the window goes first.
  QMetaObject::invokeMethod(window, HandedOver(arm));
}

void KillFlushTimer(QObject* window) {
  if (QTimer* timer = FindTimer(window)) timer->stop();
}

}  // namespace numdesk
