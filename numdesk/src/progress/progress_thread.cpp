#include "progress/progress_thread.hpp"

#include "progress/user_canceled_exception.hpp"
#include "progress/worker_messages.hpp"

namespace numdesk {

CProgressThread::CProgressThread() {
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

CProgressThread::~CProgressThread() {
  // Deleted after `finished`, so the thread has ended; wait() covers its last instructions.
  wait();
  if (window_) PostAppMessage(window_, WM_WORKER_FINISHED);
}

void CProgressThread::CreateThread() { start(); }

void CProgressThread::run() {
  try {
    Run();
  } catch (const UserCanceledException&) {
  }
}

}  // namespace numdesk
