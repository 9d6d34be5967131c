#include "ui/edit_text.hpp"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <stdexcept>

namespace numdesk {
namespace {

[[noreturn]] void ThrowNoEditBox() { throw std::logic_error("the control is no edit box"); }

}  // namespace

// The raw text keeps every character; Enter ends a block (a paragraph separator) and
// Shift+Enter breaks the line inside one (a line separator): both are the box's line breaks.
QString BoxText(const QPlainTextEdit& box) {
  QString text = box.document()->toRawText();
  for (QChar& c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  return text;
}

QString EditText(const QWidget& box) {
  if (const auto* lines = qobject_cast<const QPlainTextEdit*>(&box))
    return BoxText(*lines).replace(u'\n', QStringLiteral("\r\n"));
  if (const auto* line = qobject_cast<const QLineEdit*>(&box)) return line->text();
  ThrowNoEditBox();
}

void SetEditText(QWidget& box, const QString& text) {
  if (auto* lines = qobject_cast<QPlainTextEdit*>(&box))
    lines->setPlainText(BoxLines(text));
  else if (auto* line = qobject_cast<QLineEdit*>(&box))
    line->setText(text);
  else
    ThrowNoEditBox();
}

QString BoxLines(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

}  // namespace numdesk
