#pragma once
// A worker thread that reports to a window, in one of two ways. Handed to a window that starts
// it with CreateThread and forgets it, the object is deleted on the thread that created it
// (which runs an event loop) once the work has returned and the thread has ended, and its last
// word to the window is WM_WORKER_FINISHED. Kept by an owner that starts it with StartOwned,
// the work's end posts WM_WORKER_FINISHED itself and the owner deletes the object: the deletion
// waits for the thread, so an owner that goes first tells the work to stop, then deletes it.
#include <QObject>
#include <QPointer>
#include <QThread>

namespace numdesk {

class CProgressThread : public QThread {
  Q_OBJECT

 public:
  CProgressThread();
  // Waits for the thread to end.
  ~CProgressThread() override;

  // The window that owns the work; set before the thread starts.
  void SetWindow(QObject* window) { window_ = window; }
  QObject* Window() const { return window_.data(); }

  // Starts the work at default priority. False when no thread could be made: the window is
  // then told that the work has finished, as after a run, and the object deletes itself later.
  bool CreateThread();
  // Starts the work for an owner that keeps the object. False when no thread could be made:
  // nothing is posted then.
  bool StartOwned();

 protected:
  // On the starting thread, just before the thread starts.
  virtual void Starting() {}
  // The work; on the new thread. A UserCanceledException that escapes ends the work quietly.
  virtual int Run() = 0;

 private:
  void run() final;

  QPointer<QObject> window_;
  bool owned_ = false;
};

}  // namespace numdesk
