/*
 * Routes one worker message: bar messages first move the bar model, cancel traffic goes to the
 * cancel state, and text, question, data and busy payloads go to the hooks.
 */
#include "progress/worker_message_switch.hpp"

#include "progress/progress_bar_view.hpp"
#include "progress/worker_cancel_state.hpp"
#include "progress/worker_messages.hpp"

namespace numdesk {

void TakeWorkerMessage(AppMessageEvent& message, ProgressBarModel& bar, WorkerCancelState& cancel,
                       const WorkerMessageHooks& hooks) {
  // Bar messages stop here, once bar_moved has been told which type moved the model.
  if (ApplyBarMessage(bar, message)) return hooks.bar_moved(message.message());
  switch (message.message()) {
    case WM_WORKER_LOG_TEXT:
      if (const auto* payload = message.payload<LogTextPayload>()) hooks.log_text(payload->text);
      return;
    case WM_WORKER_QUESTION:
      if (const auto* payload = message.payload<QuestionPayload>()) hooks.question(payload->event);
      return;
    case WM_WORKER_ADD_CANCEL_CALLBACK:
      if (const auto* payload = message.payload<CancelCallbackPayload>())
        cancel.AddCallback(payload->callback);
      return;
    // The answer goes back in the message's result, 1 when cancelling and else 0; asking also
    // records that the worker saw the cancel.
    case WM_WORKER_QUERY_CANCELED: message.result = cancel.QueryCanceled() ? 1 : 0; return;
    case WM_WORKER_FINISHED: return hooks.finished();
    case WM_WORKER_STRING:
      if (const auto* payload = message.payload<DataStringPayload>())
        hooks.data_text(payload->text);
      return;
    case WM_WORKER_BUSY:
      if (const auto* payload = message.payload<LogTextPayload>())
        hooks.busy(payload->text, message.wparam() != 0);
      return;
    default: return hooks.other(message);
  }
}

}  // namespace numdesk
