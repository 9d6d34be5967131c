/*
 * Maps menu ids to edit commands, picks the box each command reaches, and decides enabling from a
 * snapshot of box states. EditCommandEnabled routes through EditTargetOf first, so enabling always
 * agrees with where the command would go.
 */
#include "ui/edit_command_route.hpp"

#include "messages/window_messages.hpp"

namespace numdesk {

std::optional<EditCommand> EditCommandOf(int id) {
  switch (id) {
    case ID_EDIT_UNDO: return EditCommand::kUndo;
    case ID_EDIT_CUT: return EditCommand::kCut;
    case ID_EDIT_COPY: return EditCommand::kCopy;
    case ID_EDIT_PASTE: return EditCommand::kPaste;
    case ID_EDIT_SELECT_ALL: return EditCommand::kSelectAll;
    default: return std::nullopt;
  }
}

namespace {

// Only Copy and Select All go to the log; Undo, Cut and Paste on the Run page still reach a
// focused number box.
bool ReachesTheLog(EditCommand command) {
  return command == EditCommand::kCopy || command == EditCommand::kSelectAll;
}

}  // namespace

EditTarget EditTargetOf(EditCommand command, bool on_run_page, bool number_box_focused) {
  if (on_run_page && ReachesTheLog(command)) return EditTarget::kRunLog;
  return number_box_focused ? EditTarget::kNumberBox : EditTarget::kNone;
}

bool EditCommandEnabled(EditCommand command, const EditBoxes& boxes) {
  switch (EditTargetOf(command, boxes.on_run_page, boxes.number_box_focused)) {
    // Select All on the log is always enabled; Copy there needs a selection.
    case EditTarget::kRunLog: return command == EditCommand::kSelectAll || boxes.log_has_selection;
    case EditTarget::kNone: return false;
    case EditTarget::kNumberBox: break;
  }
  // Example: Cut in a focused number box with no selection is disabled, while Paste and Select All
  // are enabled whenever a number box has the focus.
  switch (command) {
    case EditCommand::kCopy:
    case EditCommand::kCut: return boxes.number_box_has_selection;
    case EditCommand::kUndo: return boxes.number_box_can_undo;
    case EditCommand::kPaste:
    case EditCommand::kSelectAll: return true;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

}  // namespace numdesk
