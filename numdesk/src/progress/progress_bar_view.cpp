/*
 * Turns the bar messages a worker posts into moves of a window's bar model, and reports whether
 * the message was one of them.
 */
#include "progress/progress_bar_view.hpp"

#include "progress/progress_bar_model.hpp"
#include "progress/worker_messages.hpp"

namespace numdesk {

bool ApplyBarMessage(ProgressBarModel& model, const AppMessageEvent& message) {
  switch (message.message()) {
    case WM_WORKER_SET_RANGE:
      // A new range steps by one, so each WM_WORKER_STEP then moves the bar one unit.
      model.SetStep(1);
      model.SetRange(static_cast<std::int32_t>(message.wparam()),
                     static_cast<std::int32_t>(message.lparam()));
      return true;
    case WM_WORKER_STEP: model.Step(); return true;
    case WM_WORKER_SET_POS: model.SetPos(message.wparam()); return true;
    case WM_WORKER_DELTA_POS: model.DeltaPos(message.wparam()); return true;
    case WM_WORKER_DONE: model.Fill(); return true;
    default: return false;
  }
}

}  // namespace numdesk
