/*
 * Applies the five edit commands to a control that is a QLineEdit or a QPlainTextEdit, and asks it
 * for a selection or undo. Both kinds share the method names, so one template drives them. Any
 * other widget gets no action and false from each query.
 */
#include "ui/edit_box.hpp"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace numdesk {
namespace {

// Box needs undo, cut, copy, paste and selectAll, which both widget kinds have; a value outside
// the enumerators does nothing.
template <typename Box>
void Run(Box* box, EditCommand command) {
  switch (command) {
    case EditCommand::kUndo: box->undo(); break;
    case EditCommand::kCut: box->cut(); break;
    case EditCommand::kCopy: box->copy(); break;
    case EditCommand::kPaste: box->paste(); break;
    case EditCommand::kSelectAll: box->selectAll(); break;
  }
}

}  // namespace

bool IsEditBox(const QWidget* control) {
  return qobject_cast<const QLineEdit*>(control) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(control) != nullptr;
}

bool RunEditCommand(QWidget* control, EditCommand command) {
  // QLineEdit and QPlainTextEdit are unrelated classes, so at most one of the two casts succeeds.
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    Run(line, command);
    return true;
  }
  if (auto* lines = qobject_cast<QPlainTextEdit*>(control)) {
    Run(lines, command);
    return true;
  }
  return false;
}

bool HasSelection(const QWidget* control) {
  if (auto* line = qobject_cast<const QLineEdit*>(control)) return line->hasSelectedText();
  if (auto* lines = qobject_cast<const QPlainTextEdit*>(control))
    return lines->textCursor().hasSelection();
  return false;
}

bool CanUndo(const QWidget* control) {
  if (auto* line = qobject_cast<const QLineEdit*>(control)) return line->isUndoAvailable();
  if (auto* lines = qobject_cast<const QPlainTextEdit*>(control))
    return lines->document()->isUndoAvailable();
  return false;
}

}  // namespace numdesk
