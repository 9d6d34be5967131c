#pragma once
// Text in and out of the edit boxes, one line or several. The pages, the settings and the runs
// keep line breaks as CR LF; a box keeps its own. What the user typed is read as typed: a
// no-break space stays one (a text document's plain text would turn it into a blank).
#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace numdesk {

// The text of `box` (a QLineEdit or QPlainTextEdit): every character as typed, each line
// break as CR LF. Any other widget is a programming error (std::logic_error).
QString EditText(const QWidget& box);
// The text of a box of several lines as typed, each line break one LF: a position in it is the
// same position in the box.
QString BoxText(const QPlainTextEdit& box);
// Shows `text` in `box` (as EditText), its lines broken as BoxLines breaks them.
void SetEditText(QWidget& box, const QString& text);
// `text` with each CR LF and each lone CR as LF, the one line break a box shows.
QString BoxLines(QString text);

}  // namespace numdesk
