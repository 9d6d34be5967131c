#pragma once
// Where the main window's edit commands go outside the Documents page, and when they are
// enabled: Copy and Select All reach the Run page's log while that page shows; otherwise
// every edit command reaches the Bates page's number box that has the focus, if one has.
#include <optional>

#include "ui/edit_box.hpp"

namespace numdesk {

enum class EditTarget { kNone, kRunLog, kNumberBox };

// The edit command of menu command `id`; nothing for another command.
std::optional<EditCommand> EditCommandOf(int id);

// The box `command` reaches.
EditTarget EditTargetOf(EditCommand command, bool on_run_page, bool number_box_focused);

// What the enabling of the edit commands looks at.
struct EditBoxes {
  bool on_run_page = false;
  bool log_has_selection = false;
  bool number_box_focused = false;
  bool number_box_has_selection = false;
  bool number_box_can_undo = false;
};
bool EditCommandEnabled(EditCommand command, const EditBoxes& boxes);

}  // namespace numdesk
