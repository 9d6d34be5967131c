#pragma once
// A worker thread that reports to a window. The owner creates it, hands it to the window that
// starts it, and forgets it: once the work has returned, the object is deleted on the thread
// that created it (which runs an event loop), after the thread has ended, and its last word
// to the window is WM_WORKER_FINISHED.
#include <QObject>
#include <QPointer>
#include <QThread>

namespace numdesk {

class CProgressThread : public QThread {
  Q_OBJECT

 public:
  CProgressThread();
  ~CProgressThread() override;

  // The window that owns the work; set before the thread starts.
  void SetWindow(QObject* window) { window_ = window; }
  QObject* Window() const { return window_.data(); }

  // Starts the work at default priority. False when no thread could be made: the window is
  // then told that the work has finished, as after a run, and the object deletes itself later.
  bool CreateThread();

 protected:
  // The work; on the new thread. A UserCanceledException that escapes ends the work quietly.
  virtual int Run() = 0;

 private:
  void run() final;

  QPointer<QObject> window_;
};

}  // namespace numdesk
