#pragma once
// Shows a ProgressBarModel on a Qt progress bar.
class QProgressBar;

namespace numdesk {

class ProgressBarModel;

void ShowProgressBar(QProgressBar& bar, const ProgressBarModel& model);

}  // namespace numdesk
