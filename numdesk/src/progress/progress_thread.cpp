#include "progress/progress_thread.hpp"

#include "messages/thread_handover.hpp"
#include "progress/user_canceled_exception.hpp"
#include "progress/worker_messages.hpp"

namespace numdesk {

CProgressThread::CProgressThread() {
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

CProgressThread::~CProgressThread() {
  // Deleted after `finished`, or by an owner: wait() covers the thread's last instructions.
  wait();
  if (!owned_ && window_) PostAppMessage(window_, WM_WORKER_FINISHED);
}

bool CProgressThread::CreateThread() {
  Starting();
  start();
  if (isRunning() || isFinished()) return true;
  // No thread came (Qt only warns). The window hears WM_WORKER_FINISHED at once, as if the work
  // had returned, rather than wait for ever; the object's deletion may come later, since a
  // modal loop that starts it does not run the deletions of the loop it was started from.
  if (window_) PostAppMessage(window_, WM_WORKER_FINISHED);
  window_ = nullptr;
  deleteLater();
  return false;
}

bool CProgressThread::StartOwned() {
  owned_ = true;
  disconnect(this, &QThread::finished, this, &QObject::deleteLater);
  Starting();
  start();
  return isRunning() || isFinished();
}

void CProgressThread::run() {
  try {
    Run();
  } catch (const UserCanceledException&) {
  }
  // An owner outlives the thread: its window is there to hear the end.
  if (owned_ && window_) PostAppMessage(window_, WM_WORKER_FINISHED);
  // A self-deleting object is deleted on the window thread once this has returned.
  MarkHandover();
}

}  // namespace numdesk
