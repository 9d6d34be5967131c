#pragma once
// The window's flush timer: a timer owned by the window, so it goes with the window, that
// calls ProgressReporter::OnFlushTimer on the window's thread every 400 ms while armed.
#include <QObject>

namespace numdesk {

// Starts (or restarts) the window's timer; any thread may arm it.
void ArmFlushTimer(QObject* window);
// Stops the window's timer; on the window's thread.
void KillFlushTimer(QObject* window);

}  // namespace numdesk
