#pragma once
// A worker's progress bar model shown on a Qt progress bar.
class QProgressBar;

namespace numdesk {

class ProgressBarModel;

void ShowProgressBar(QProgressBar& bar, const ProgressBarModel& model);

}  // namespace numdesk
