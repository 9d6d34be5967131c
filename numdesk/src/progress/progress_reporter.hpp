#pragma once
// The worker's side of progress reporting. Texts, positions and data texts are gathered here
// and posted to the window in batches by the window's 400 ms flush timer, so a loop that
// reports thousands of steps costs the window at most one text and one position per tick.
// The user's cancel reaches the worker through the cancel flag, which the worker tests
// between steps. All members but OnFlushTimer are for the worker thread.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "progress/auto_reset_event.hpp"
#include "progress/progress_cancel_callback.hpp"
#include "resources/resource_format.hpp"

namespace numdesk {

class ProgressReporter {
 public:
  static constexpr int FLUSH_TIMER_ID = 1975;

  enum class Mode : std::int32_t {
    kAppend = 0,   // texts add lines to a log
    kReplace = 1,  // the last text replaces a status line
  };

  // Registers with `window` and posts it the cancel callback, never waiting for the window's
  // thread; starts out cancelled when the window has already cancelled its worker.
  ProgressReporter(QObject* window, Mode mode);
  // Pending texts that no flush has posted are dropped.
  ~ProgressReporter();
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // String resource `id`, formatted printf-style with `arguments`, for the window's text.
  void Say(int id, std::initializer_list<FormatArgument> arguments = {});
  // Says the text, then waits until the user answers; true to go on, false when cancelled.
  // Never on the window's thread.
  bool Ask(int id, std::initializer_list<FormatArgument> arguments = {});
  // The same with a text already made.
  bool AskText(const QString& text);
  bool IsCanceled() const;
  // Readable once the user has cancelled, for a worker that waits in poll(); -1 when none.
  int CancelDescriptor() const { return callback_->wake_fd(); }

  // Posted at once, both bounds truncated to 32-bit integers.
  void SetRange(double lower, double upper);
  void SetPos(double value);
  void AddPos(double amount);
  void Step();
  void AppendPayload(std::string_view text);
  // Work named `what` that takes long without steps starts (`busy`) or ends: posted at once,
  // after the texts said before it.
  void SetBusy(const QString& what, bool busy);

  // Each text said from now on also goes to `sink`, on the worker's thread, as it is said.
  // Set before the worker starts.
  void SetTextSink(std::function<void(const QString& text)> sink) { text_sink_ = std::move(sink); }

  // Posts what is pending; whether anything was posted.
  bool Flush();
  // Flushes, then tells the window that the work has ended.
  void Finish();

  // The flush timer of `window` fired (on the window's thread).
  static void OnFlushTimer(QObject* window);

 private:
  void AddTextLocked(const QString& text);
  void ArmTimerLocked();
  bool FlushLocked();

  QObject* window_;
  std::function<void(const QString& text)> text_sink_;
  std::shared_ptr<AutoResetEvent> question_event_ = std::make_shared<AutoResetEvent>();
  std::shared_ptr<CancelFlag> cancel_flag_ = std::make_shared<CancelFlag>(0);
  std::shared_ptr<ProgressCancelCallback> callback_;

  // Written by the worker, drained by the window thread's flush.
  std::mutex mutex_;
  double posted_position_ = 0;
  Mode mode_;
  double position_ = 0;
  QString pending_text_;
  std::string pending_payload_;
  bool timer_armed_ = false;
};

}  // namespace numdesk
