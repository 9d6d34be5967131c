#include "controls/varns_edit_ctrl.hpp"

#include <QKeyEvent>
#include <QMimeData>

#include "controls/pattern_code_spans.hpp"
#include "controls/pattern_highlighter.hpp"
#include "patterns/line_text.hpp"
#include "resources/utf8_text.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {

VarnsEditCtrl::VarnsEditCtrl(QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(new PatternHighlighter(document())) {
  // Tab moves on as in every other box of the window; a tab character would end up in the
  // pattern, in the stamp and in the names.
  setTabChangesFocus(true);
}

void VarnsEditCtrl::EnableChangeNotifications() {
  if (notifying_) return;
  notifying_ = true;
  // A change on one line can move the promoted number to another: the whole text is parsed.
  connect(document(), &QTextDocument::contentsChange, this, &VarnsEditCtrl::OnChange);
}

void VarnsEditCtrl::Highlight() { highlighter_->SetSpans(PatternCodeSpans(BoxText(*this))); }

void VarnsEditCtrl::Refresh() {
  if (coloring_on_)
    Highlight();
  else
    highlighter_->SetSpans({});
}

void VarnsEditCtrl::SetSingleLine() {
  single_line_ = true;
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void VarnsEditCtrl::keyPressEvent(QKeyEvent* event) {
  // A line break here would be invisible, yet reach the page labels and names.
  if (single_line_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void VarnsEditCtrl::insertFromMimeData(const QMimeData* source) {
  if (!single_line_ || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  insertPlainText(TextFromUtf8(CollapseLines(Utf8FromText(source->text()))));
}

void VarnsEditCtrl::OnChange() {
  if (coloring_on_) Highlight();
}

}  // namespace numdesk
