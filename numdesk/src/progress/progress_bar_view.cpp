#include "progress/progress_bar_view.hpp"

#include <QProgressBar>

#include "progress/progress_bar_model.hpp"
#include "progress/worker_messages.hpp"

namespace numdesk {

bool ApplyBarMessage(ProgressBarModel& model, const AppMessageEvent& message) {
  switch (message.message()) {
    case WM_WORKER_SET_RANGE:
      model.SetStep(1);
      model.SetRange(static_cast<std::int32_t>(message.wparam()),
                     static_cast<std::int32_t>(message.lparam()));
      return true;
    case WM_WORKER_STEP:
      model.Step();
      return true;
    case WM_WORKER_SET_POS:
      model.SetPos(message.wparam());
      return true;
    case WM_WORKER_DELTA_POS:
      model.DeltaPos(message.wparam());
      return true;
    case WM_WORKER_DONE:
      model.Fill();
      return true;
    default:
      return false;
  }
}

void ShowProgressBar(QProgressBar& bar, const ProgressBarModel& model) {
  // An empty range would turn Qt's bar into a busy indicator; it shows empty instead.
  if (model.upper() == model.lower()) {
    bar.setRange(0, 1);
    bar.setValue(0);
    return;
  }
  bar.setRange(model.lower(), model.upper());
  bar.setValue(model.position());
}

}  // namespace numdesk
