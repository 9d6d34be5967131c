#include "dialogs/progress_dlg.hpp"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include <limits>

#include "controls/progress_bar_display.hpp"
#include "progress/progress_thread.hpp"
#include "progress/worker_messages.hpp"
#include "resources/string_table.hpp"
#include "ui/control_id.hpp"
#include "ui/dialog_units.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

constexpr int kCanceledText = 61212;
constexpr int kCloseText = 61211;
constexpr int kFirstIndeterminateTickMs = 500;

}  // namespace

CProgressDlg::CProgressDlg(QWidget* parent, CProgressThread* thread)
    : QDialog(parent),
      continue_button_(new QPushButton(QStringLiteral("Co&ntinue"), this)),
      cancel_button_(new QPushButton(QStringLiteral("Cancel"), this)),
      status_(new QPlainTextEdit(this)),
      bar_(new QProgressBar(this)),
      thread_(thread),
      cancel_state_(this),
      worker_hooks_(WorkerHooks()) {
  setWindowTitle(QStringLiteral("Progress"));
  SetControlId(this, IDD);
  SetControlId(continue_button_, kContinueId);
  SetControlId(cancel_button_, kCancelId);
  SetControlId(status_, kStatusId);
  SetControlId(bar_, kProgressBarId);

  const DialogUnits units(font());
  // The status holds three lines: a question names its file, then the error's own two lines.
  resize(units.ToPixels(QSize(220, 92)));
  status_->setGeometry(units.ToPixels(QRect(7, 7, 206, 40)));
  bar_->setGeometry(units.ToPixels(QRect(7, 52, 206, 10)));
  continue_button_->setGeometry(units.ToPixels(QRect(109, 71, 50, 14)));
  cancel_button_->setGeometry(units.ToPixels(QRect(163, 71, 50, 14)));

  status_->setReadOnly(true);
  bar_->setTextVisible(false);
  continue_button_->setEnabled(false);
  continue_button_->setAutoDefault(false);
  cancel_button_->setDefault(true);
  connect(continue_button_, &QPushButton::clicked, this, &CProgressDlg::OnContinue);
  connect(cancel_button_, &QPushButton::clicked, this, &CProgressDlg::reject);

  indeterminate_timer_.setSingleShot(true);
  connect(&indeterminate_timer_, &QTimer::timeout, this, &CProgressDlg::OnIndeterminateTick);
  // The dialog serves the one worker it is made for, from now on.
  cancel_state_.Start();
  ShowBar();
}

CProgressDlg::~CProgressDlg() = default;

int CProgressDlg::DoModal() {
  exec();
  return kCancelId;
}

bool CProgressDlg::event(QEvent* event) {
  if (!IsWorkerMessage(event->type())) return QDialog::event(event);
  OnWorkerMessage(*static_cast<AppMessageEvent*>(event));
  return true;
}

void CProgressDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!initialized_) {
    initialized_ = true;
    OnInitDialog();
  }
}

void CProgressDlg::OnInitDialog() {
  if (thread_ != nullptr) {
    thread_->SetWindow(this);
    // A thread that cannot start ends the dialog as a finished worker would.
    worker_failed_to_start_ = !thread_->CreateThread();
  }
  if (indeterminate_) {
    bar_model_.SetStep(1);
    bar_model_.SetRange(0, 10);
    ShowBar();
    timer_interval_ = kFirstIndeterminateTickMs;
    indeterminate_timer_.start(timer_interval_);
  }
}

void CProgressDlg::reject() { OnCancel(); }

void CProgressDlg::OnCancel() {
  if (!cancel_state_.running()) {
    QDialog::reject();
    return;
  }
  const bool answered = cancel_state_.question_waiting();
  cancel_state_.Cancel();
  ShowStatus(QStringLiteral("Canceling..."));
  DisableButton(answered ? continue_button_ : cancel_button_);
}

void CProgressDlg::OnContinue() {
  cancel_state_.Continue();
  DisableButton(continue_button_);
}

void CProgressDlg::OnWorkerMessage(AppMessageEvent& message) {
  TakeWorkerMessage(message, bar_model_, cancel_state_, worker_hooks_);
  ShowBar();
}

// A progress dialog keeps no data text.
WorkerMessageHooks CProgressDlg::WorkerHooks() {
  return {
      .bar_moved = [this](int type) { worker_done_ = worker_done_ || type == WM_WORKER_DONE; },
      .log_text = [this](const QString& text) { ShowStatus(text); },
      .question = [this](const std::shared_ptr<AutoResetEvent>& question) { OnQuestion(question); },
      .finished = [this] { OnFinished(); }};
}

void CProgressDlg::OnQuestion(const std::shared_ptr<AutoResetEvent>& question) {
  if (!cancel_state_.AddQuestion(question)) return;
  QApplication::beep();
  continue_button_->setEnabled(true);
  // Enter goes on, as most answers do; stopping the whole work takes Cancel or Escape.
  continue_button_->setDefault(true);
  continue_button_->setFocus(Qt::OtherFocusReason);
}

void CProgressDlg::OnFinished() {
  // The worker's reporter and its thread may both say so; the first one counts.
  if (!cancel_state_.running()) return;
  indeterminate_timer_.stop();
  cancel_state_.Finish();
  const bool failed = keep_failure_open_ && !worker_done_;
  if (!cancel_state_.cancelling() && !failed) {
    QDialog::reject();
    return;
  }
  // A failure keeps the worker's own text; a cancel says so.
  if (cancel_state_.cancelling()) ShowStatus(LoadResourceString(kCanceledText));
  cancel_button_->setText(LoadResourceString(kCloseText));
  cancel_button_->setEnabled(true);
}

void CProgressDlg::OnIndeterminateTick() {
  timer_interval_ = timer_interval_ > std::numeric_limits<int>::max() / 2
                        ? std::numeric_limits<int>::max()
                        : timer_interval_ * 2;
  indeterminate_timer_.start(timer_interval_);
  bar_model_.Step();
  ShowBar();
}

void CProgressDlg::ShowStatus(const QString& text) {
  // The texts end their lines the Windows way.
  SetEditText(*status_, text);
}

void CProgressDlg::ShowBar() { ShowProgressBar(*bar_, bar_model_); }

void CProgressDlg::DisableButton(QPushButton* button) {
  if (button->hasFocus()) focusNextChild();
  button->setEnabled(false);
  if (button == continue_button_) cancel_button_->setDefault(true);
}

}  // namespace numdesk
