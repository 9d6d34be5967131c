#pragma once
// A worker's messages as every window that serves a worker takes them: the bar's messages move
// the window's bar model, cancel callbacks and the cancel query go to its cancel state, and
// what is the window's own (texts, questions, the end, the data text) goes to its hooks.
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "progress/auto_reset_event.hpp"

namespace numdesk {

class AppMessageEvent;
class ProgressBarModel;
class WorkerCancelState;

struct WorkerMessageHooks {
  // After a bar message of this type has moved the model.
  std::function<void(int type)> bar_moved = [](int) {};
  std::function<void(const QString& text)> log_text;
  // The worker waits on `question` until it is set.
  std::function<void(const std::shared_ptr<AutoResetEvent>& question)> question;
  std::function<void()> finished;
  std::function<void(const std::string& text)> data_text = [](const std::string&) {};
  // Long work named `what` starts (`busy`) or ends.
  std::function<void(const QString& what, bool busy)> busy = [](const QString&, bool) {};
  // A worker message of a number that no case above takes.
  std::function<void(AppMessageEvent& message)> other = [](AppMessageEvent&) {};
};

// Takes one worker message (IsWorkerMessage); a message that lacks its payload is dropped.
// The window shows its bar afterwards.
void TakeWorkerMessage(AppMessageEvent& message, ProgressBarModel& bar, WorkerCancelState& cancel,
                       const WorkerMessageHooks& hooks);

}  // namespace numdesk
