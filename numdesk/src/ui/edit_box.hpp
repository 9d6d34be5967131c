#pragma once
// The edit commands (undo, cut, copy, paste, select all) on whichever kind of text box a
// control is: one line or several.
#include <QWidget>

namespace numdesk {

enum class EditCommand { kUndo, kCut, kCopy, kPaste, kSelectAll };

// Whether `control` is a text box that the edit commands reach.
bool IsEditBox(const QWidget* control);
// Carries the command out; false when `control` is no text box.
bool RunEditCommand(QWidget* control, EditCommand command);
bool HasSelection(const QWidget* control);
bool CanUndo(const QWidget* control);

}  // namespace numdesk
