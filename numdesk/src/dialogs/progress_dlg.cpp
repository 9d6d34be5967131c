#include "dialogs/progress_dlg.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QShowEvent>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <initializer_list>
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

// The lines that `text` takes in `width` pixels, wrapped as an edit box wraps it: at word
// boundaries, and anywhere in a word (a long path) wider than the box.
int WrappedLineCount(const QString& text, const QFont& font, qreal width) {
  QTextOption wrapping;
  wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  int lines = 0;
  for (const QString& paragraph : text.split(u'\n')) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      ++lines;
    }
    layout.endLayout();
  }
  return lines;
}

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
  // The texts end their lines the Windows way; a text that ends its own line (one meant for a
  // log) shows no empty line after it.
  SetEditText(*status_, text.endsWith(QStringLiteral("\r\n")) ? text.chopped(2) : text);
  FitStatusToText();
}

// A question is read whole before it is answered: the status grows, and the dialog with it,
// until the text shows without scrolling (up to most of the screen). It never shrinks, so the
// buttons stay where the user found them.
void CProgressDlg::FitStatusToText() {
  const qreal margin = status_->document()->documentMargin();
  const int lines = WrappedLineCount(status_->toPlainText(), status_->font(),
                                     status_->viewport()->width() - 2 * margin);
  const qreal line_height = QFontMetricsF(status_->font()).lineSpacing();
  const int frame = status_->height() - status_->viewport()->height();
  // One line more than the text takes: the box counts a line it shows only in part as hidden.
  const int needed = qCeil((lines + 1) * line_height + 2 * margin) + frame;
  const QScreen* shown_on = screen();
  const int most = shown_on != nullptr ? shown_on->availableGeometry().height() * 2 / 3 : needed;
  GrowStatus(std::min(needed, most) - status_->height());
  // Should the box still scroll (its own wrapping differs from the measure), a few lines more.
  for (int extra = 0; extra < 3 && status_->verticalScrollBar()->maximum() > 0; ++extra)
    GrowStatus(std::min(qCeil(line_height), most - status_->height()));
}

// Taller by `pixels`, the bar and the buttons moved down with it; never shorter.
void CProgressDlg::GrowStatus(int pixels) {
  if (pixels <= 0) return;
  status_->resize(status_->width(), status_->height() + pixels);
  for (QWidget* below : std::initializer_list<QWidget*>{bar_, continue_button_, cancel_button_})
    below->move(below->x(), below->y() + pixels);
  resize(width(), height() + pixels);
}

void CProgressDlg::ShowBar() { ShowProgressBar(*bar_, bar_model_); }

void CProgressDlg::DisableButton(QPushButton* button) {
  if (button->hasFocus()) focusNextChild();
  button->setEnabled(false);
  if (button == continue_button_) cancel_button_->setDefault(true);
}

}  // namespace numdesk
