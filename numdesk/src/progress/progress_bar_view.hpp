#pragma once
// A worker's progress bar on a window: the bar messages applied to the window's model
// (controls/progress_bar_display.hpp shows the model).

namespace numdesk {

class AppMessageEvent;
class ProgressBarModel;

// Range (step 1), step, position, delta and done move `model`; false for any other message.
bool ApplyBarMessage(ProgressBarModel& model, const AppMessageEvent& message);

}  // namespace numdesk
