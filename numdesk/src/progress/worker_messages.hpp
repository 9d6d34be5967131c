#pragma once
// What the messages a worker thread sends the window that owns its work carry (their numbers
// are in messages/worker_message_numbers.hpp).
// Texts travel as owned payloads, so a message that never reaches its window frees them too.
#include <QString>

#include <memory>
#include <string>

#include "progress/auto_reset_event.hpp"
#include "progress/progress_callback.hpp"
#include "messages/app_messages.hpp"
#include "messages/worker_message_numbers.hpp"

namespace numdesk {

struct LogTextPayload : MessagePayload {
  explicit LogTextPayload(QString log_text) : text(std::move(log_text)) {}
  QString text;
};

struct DataStringPayload : MessagePayload {
  explicit DataStringPayload(std::string data_text) : text(std::move(data_text)) {}
  std::string text;
};

struct QuestionPayload : MessagePayload {
  explicit QuestionPayload(std::shared_ptr<AutoResetEvent> question) : event(std::move(question)) {}
  std::shared_ptr<AutoResetEvent> event;
};

// The worker keeps the callback; the window holds it weakly, so a worker that ends first
// leaves the window nothing to call.
struct CancelCallbackPayload : MessagePayload {
  explicit CancelCallbackPayload(std::weak_ptr<ProgressCallback> cancel)
      : callback(std::move(cancel)) {}
  std::weak_ptr<ProgressCallback> callback;
};

}  // namespace numdesk
