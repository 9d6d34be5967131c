#include "controls/progress_bar_display.hpp"

#include <QProgressBar>

#include "progress/progress_bar_model.hpp"

namespace numdesk {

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
