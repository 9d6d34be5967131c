#pragma once
// A window as the run page and the document list are one for their workers: it records every
// worker message and rename notice that reaches it, and keeps the cancel state that workers
// query, for a worker started with the window (state.Start() begins another). Window thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "progress/worker_cancel_state.hpp"
#include "progress/worker_messages.hpp"
#include "runs/run_document.hpp"

namespace numdesk_test {

struct Received {
  int message;
  std::intptr_t wparam;
  std::intptr_t lparam;
  QString text;
  std::string data;
  qint64 at_ms;
  std::int32_t renamed_item = -1;
  std::u16string old_path;
  std::u16string new_path;
};

class RecordingWindow : public QObject {
 public:
  RecordingWindow() {
    clock.start();
    state.Start();
  }

  bool event(QEvent* event) override {
    using namespace numdesk;
    if (event->type() < WM_WORKER_LOG_TEXT || event->type() > WM_LIST_DOCUMENT_RENAMED)
      return QObject::event(event);
    auto& message = *static_cast<AppMessageEvent*>(event);
    Received entry{
        message.message(), message.wparam(), message.lparam(), {}, {}, clock.elapsed(), -1, {}, {}};
    if (const auto* text = message.payload<LogTextPayload>()) entry.text = text->text;
    if (const auto* data = message.payload<DataStringPayload>()) entry.data = data->text;
    if (const auto* notice = message.payload<RenameNotice>()) {
      entry.renamed_item = notice->item;
      entry.old_path = notice->old_path;
      entry.new_path = notice->new_path;
    }
    if (const auto* callback = message.payload<CancelCallbackPayload>())
      state.AddCallback(callback->callback);
    if (const auto* question = message.payload<QuestionPayload>())
      state.AddQuestion(question->event);
    if (message.message() == WM_WORKER_QUERY_CANCELED) message.result = state.QueryCanceled();
    received.push_back(entry);
    if (on_message) on_message(entry);
    return true;
  }

  std::vector<Received> Of(int message) const {
    std::vector<Received> found;
    for (const Received& entry : received)
      if (entry.message == message) found.push_back(entry);
    return found;
  }

  // Every text that arrived, joined in order.
  QString Log() const {
    QString log;
    for (const Received& entry : Of(numdesk::WM_WORKER_LOG_TEXT)) log += entry.text;
    return log;
  }

  bool TimerActive() const {
    const auto* timer = findChild<QTimer*>();
    return timer != nullptr && timer->isActive();
  }

  QElapsedTimer clock;
  numdesk::WorkerCancelState state;
  std::vector<Received> received;
  std::function<void(const Received&)> on_message;
};

}  // namespace numdesk_test
