#include "progress/progress_reporter.hpp"

#include <QThread>

#include "platform/saturate.hpp"
#include "progress/flush_timer.hpp"
#include "progress/progress_registry.hpp"
#include "progress/worker_messages.hpp"

namespace numdesk {
namespace {

std::intptr_t ToInt32(double value) { return platform::saturating_cast<std::int32_t>(value); }

}  // namespace

ProgressReporter::ProgressReporter(QObject* window, Mode mode)
    : window_(window),
      callback_(std::make_shared<ProgressCancelCallback>(cancel_flag_)),
      mode_(mode) {
  ProgressRegistry::Instance().Register(window_, this);
  // A worker that starts after the user cancelled starts out cancelled. One that the cancel
  // reaches later hears it through its callback, which the window calls at once if it is
  // cancelling by the time the callback arrives.
  if (ProgressRegistry::Instance().IsCanceled(window_)) callback_->Cancel();
  auto payload = std::make_unique<CancelCallbackPayload>(callback_);
  // On the window's own thread the callback is in place before the caller goes on, so that a
  // window destroyed before its next event still stops the work it started. A worker never
  // waits for the window.
  if (window_->thread() == QThread::currentThread())
    SendAppMessage(window_, WM_WORKER_ADD_CANCEL_CALLBACK, 0, 0, std::move(payload));
  else
    PostAppMessage(window_, WM_WORKER_ADD_CANCEL_CALLBACK, 0, 0, std::move(payload));
}

ProgressReporter::~ProgressReporter() { ProgressRegistry::Instance().Unregister(window_, this); }

void ProgressReporter::Say(int id, std::initializer_list<FormatArgument> arguments) {
  const QString text = FormatResourceString(id, arguments);
  if (text_sink_) text_sink_(text);
  std::lock_guard lock(mutex_);
  AddTextLocked(text);
  ArmTimerLocked();
}

bool ProgressReporter::Ask(int id, std::initializer_list<FormatArgument> arguments) {
  return AskText(FormatResourceString(id, arguments));
}

bool ProgressReporter::AskText(const QString& text) {
  if (text_sink_) text_sink_(text);
  {
    std::lock_guard lock(mutex_);
    AddTextLocked(text);
    ArmTimerLocked();
    // The question's text reaches the window before the question.
    FlushLocked();
  }
  PostAppMessage(window_, WM_WORKER_QUESTION, 0, 0,
                 std::make_unique<QuestionPayload>(question_event_));
  question_event_->Wait();
  return !IsCanceled();
}

bool ProgressReporter::IsCanceled() const { return cancel_flag_->load() == 1; }

void ProgressReporter::SetRange(double lower, double upper) {
  PostAppMessage(window_, WM_WORKER_SET_RANGE, ToInt32(lower), ToInt32(upper));
}

void ProgressReporter::SetPos(double value) {
  std::lock_guard lock(mutex_);
  position_ = value;
  ArmTimerLocked();
}

void ProgressReporter::AddPos(double amount) {
  std::lock_guard lock(mutex_);
  position_ += amount;
  ArmTimerLocked();
}

void ProgressReporter::Step() { AddPos(1); }

void ProgressReporter::AppendPayload(std::string_view text) {
  std::lock_guard lock(mutex_);
  pending_payload_ += text;
  ArmTimerLocked();
}

void ProgressReporter::SetBusy(const QString& what, bool busy) {
  std::lock_guard lock(mutex_);
  FlushLocked();
  PostAppMessage(window_, WM_WORKER_BUSY, busy ? 1 : 0, 0, std::make_unique<LogTextPayload>(what));
}

bool ProgressReporter::Flush() {
  std::lock_guard lock(mutex_);
  return FlushLocked();
}

void ProgressReporter::Finish() {
  Flush();
  PostAppMessage(window_, WM_WORKER_FINISHED);
}

void ProgressReporter::OnFlushTimer(QObject* window) {
  const bool posted = ProgressRegistry::Instance().WithReporter(window, [](ProgressReporter& r) {
    std::lock_guard lock(r.mutex_);
    const bool any = r.FlushLocked();
    // An idle reporter costs no timer; the next report arms it again.
    if (!any) r.timer_armed_ = false;
    return any;
  });
  if (!posted) KillFlushTimer(window);
}

void ProgressReporter::AddTextLocked(const QString& text) {
  if (mode_ == Mode::kAppend)
    pending_text_ += text + QStringLiteral("\r\n");
  else
    pending_text_ = text;
}

void ProgressReporter::ArmTimerLocked() {
  if (timer_armed_) return;
  timer_armed_ = true;
  ArmFlushTimer(window_);
}

bool ProgressReporter::FlushLocked() {
  bool posted = false;
  if (!pending_text_.isEmpty()) {
    PostAppMessage(window_, WM_WORKER_LOG_TEXT, 0, 0,
                   std::make_unique<LogTextPayload>(std::exchange(pending_text_, {})));
    posted = true;
  }
  if (position_ != posted_position_) {
    PostAppMessage(window_, WM_WORKER_SET_POS, ToInt32(position_));
    posted_position_ = position_;
    posted = true;
  }
  if (!pending_payload_.empty()) {
    PostAppMessage(window_, WM_WORKER_STRING, 0, 0,
                   std::make_unique<DataStringPayload>(std::exchange(pending_payload_, {})));
    posted = true;
  }
  return posted;
}

}  // namespace numdesk
