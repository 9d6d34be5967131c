#pragma once
// The modal progress dialog for one worker thread: it starts the worker, shows its status
// line and bar, lets the user answer its questions (Continue) or cancel it, and ends by itself
// when the worker finishes, unless the user cancelled: then it waits for "Close".
#include <QDialog>
#include <QTimer>

#include "progress/worker_message_switch.hpp"
#include "progress/progress_bar_model.hpp"
#include "progress/worker_cancel_state.hpp"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace numdesk {

class AppMessageEvent;
class CProgressThread;

class CProgressDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 136;
  static constexpr int kProgressBarId = 1006;
  static constexpr int kContinueId = 1007;
  static constexpr int kStatusId = 1008;
  static constexpr int kCancelId = 2;  // IDCANCEL, also the dialog's result

  // The dialog neither owns `thread` nor the callbacks that its reporters register.
  CProgressDlg(QWidget* parent, CProgressThread* thread);
  ~CProgressDlg() override;

  // Shows the dialog until it ends; returns kCancelId.
  int DoModal();
  // Before DoModal: a bar that moves ever more slowly instead of the worker's positions.
  void SetIndeterminate(bool on) { indeterminate_ = on; }
  // Before DoModal: for a worker that says WM_WORKER_DONE when it succeeds, one that finishes
  // without saying so failed, and its last text stays on screen until the user closes it.
  void SetKeepFailureOpen(bool on) { keep_failure_open_ = on; }
  // After DoModal: whether no thread could be made for the worker, which then did nothing.
  bool WorkerFailedToStart() const { return worker_failed_to_start_; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Cancel button, Escape and closing the window.
  void reject() override;

 private:
  void OnInitDialog();
  void OnCancel();
  void OnContinue();
  void OnWorkerMessage(AppMessageEvent& message);
  WorkerMessageHooks WorkerHooks();
  void OnQuestion(const std::shared_ptr<AutoResetEvent>& question);
  void OnFinished();
  void OnIndeterminateTick();
  void ShowStatus(const QString& text);
  void FitStatusToText();
  void GrowStatus(int pixels);
  void ShowBar();
  void DisableButton(QPushButton* button);

  QPushButton* continue_button_;
  QPushButton* cancel_button_;
  QPlainTextEdit* status_;
  QProgressBar* bar_;

  bool indeterminate_ = false;
  bool keep_failure_open_ = false;
  bool worker_done_ = false;
  int timer_interval_ = 0;
  QTimer indeterminate_timer_;
  bool initialized_ = false;
  bool worker_failed_to_start_ = false;
  CProgressThread* thread_;
  WorkerCancelState cancel_state_;
  ProgressBarModel bar_model_;
  const WorkerMessageHooks worker_hooks_;
};

}  // namespace numdesk
