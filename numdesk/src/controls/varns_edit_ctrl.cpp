#include "controls/varns_edit_ctrl.hpp"

#include "controls/pattern_code_spans.hpp"
#include "controls/pattern_highlighter.hpp"

namespace numdesk {

VarnsEditCtrl::VarnsEditCtrl(QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(new PatternHighlighter(document())) {}

void VarnsEditCtrl::EnableChangeNotifications() {
  if (notifying_) return;
  notifying_ = true;
  // A change on one line can move the promoted number to another: the whole text is parsed.
  connect(document(), &QTextDocument::contentsChange, this, &VarnsEditCtrl::OnChange);
}

void VarnsEditCtrl::Highlight() { highlighter_->SetSpans(PatternCodeSpans(toPlainText())); }

void VarnsEditCtrl::Refresh() {
  if (coloring_on_)
    Highlight();
  else
    highlighter_->SetSpans({});
}

void VarnsEditCtrl::OnChange() {
  if (coloring_on_) Highlight();
}

}  // namespace numdesk
