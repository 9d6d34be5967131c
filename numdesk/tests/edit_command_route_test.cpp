// Where the main window's edit commands go outside the Documents page, and when they are on.
#include "ui/edit_command_route.hpp"

#include <gtest/gtest.h>

#include "messages/window_messages.hpp"

namespace numdesk {
namespace {

// Only the five edit menu ids map to a command; any other id, such as kIdListNew, gives nullopt.
TEST(EditCommandRoute, MenuCommandsAreTheFiveEditCommandsAndNothingElse) {
  EXPECT_EQ(EditCommandOf(ID_EDIT_UNDO), EditCommand::kUndo);
  EXPECT_EQ(EditCommandOf(ID_EDIT_CUT), EditCommand::kCut);
  EXPECT_EQ(EditCommandOf(ID_EDIT_COPY), EditCommand::kCopy);
  EXPECT_EQ(EditCommandOf(ID_EDIT_PASTE), EditCommand::kPaste);
  EXPECT_EQ(EditCommandOf(ID_EDIT_SELECT_ALL), EditCommand::kSelectAll);
  EXPECT_EQ(EditCommandOf(kIdListNew), std::nullopt);
}

// On the Run page, Copy and SelectAll go to the log whether or not the box is focused, and Paste
// goes nowhere. Otherwise the focused number box takes the command, and with no box focused there
// is no target.
TEST(EditCommandRoute, TheRunPagesLogTakesCopyAndSelectAllTheNumberBoxTheRest) {
  struct Case {
    EditCommand command;
    bool on_run_page, box;
    EditTarget target;
  };
  const Case cases[] = {
      {EditCommand::kCopy, true, false, EditTarget::kRunLog},
      {EditCommand::kSelectAll, true, true, EditTarget::kRunLog},
      {EditCommand::kPaste, true, false, EditTarget::kNone},
      {EditCommand::kCut, true, true, EditTarget::kNumberBox},
      {EditCommand::kCopy, false, true, EditTarget::kNumberBox},
      {EditCommand::kUndo, false, true, EditTarget::kNumberBox},
      {EditCommand::kSelectAll, false, false, EditTarget::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    EXPECT_EQ(EditTargetOf(c.command, c.on_run_page, c.box), c.target);
  }
}

TEST(EditCommandRoute, EachCommandIsOnOnlyWhereItsBoxCanTakeIt) {
  // Fields not named here keep their default values.
  const EditBoxes run_log{.on_run_page = true};
  const EditBoxes run_log_selected{.on_run_page = true, .log_has_selection = true};
  const EditBoxes no_box{};
  const EditBoxes box{.number_box_focused = true};
  const EditBoxes box_selected_undoable{
      .number_box_focused = true, .number_box_has_selection = true, .number_box_can_undo = true};
  struct Case {
    EditCommand command;
    // Holds a reference, which stays valid because the EditBoxes it names live for the whole test.
    const EditBoxes& boxes;
    bool enabled;
  };
  // On the log, Copy needs a selection, SelectAll is always on, and Paste is never on. In the box,
  // Paste and SelectAll need only focus. Copy, Cut and Undo stay off with neither a selection nor
  // undo, and come on with both.
  const Case cases[] = {
      {EditCommand::kCopy, run_log, false},
      {EditCommand::kCopy, run_log_selected, true},
      {EditCommand::kSelectAll, run_log, true},
      {EditCommand::kPaste, run_log_selected, false},
      {EditCommand::kSelectAll, no_box, false},
      {EditCommand::kPaste, box, true},
      {EditCommand::kSelectAll, box, true},
      {EditCommand::kCopy, box, false},
      {EditCommand::kCut, box, false},
      {EditCommand::kUndo, box, false},
      {EditCommand::kCopy, box_selected_undoable, true},
      {EditCommand::kCut, box_selected_undoable, true},
      {EditCommand::kUndo, box_selected_undoable, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.command) << " on the Run page " << c.boxes.on_run_page
                 << ", box " << c.boxes.number_box_focused);
    EXPECT_EQ(EditCommandEnabled(c.command, c.boxes), c.enabled);
  }
}

}  // namespace
}  // namespace numdesk
