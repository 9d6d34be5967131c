#include "shell/child_view_adapters.hpp"

#include <QAbstractButton>
#include <QMessageBox>

#include "resources/string_table.hpp"

namespace numdesk {

ListFileWindow::Answer CChildView::ListWindow::AskToSave(const QString& question) {
  const auto answer =
      QMessageBox::question(&view_, LoadResourceString(128), question,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  using Answer = ListFileWindow::Answer;
  if (answer == QMessageBox::Yes) return Answer::kYes;
  return answer == QMessageBox::No ? Answer::kNo : Answer::kCancel;
}

int CChildView::ChoiceControls::RunAction() const {
  // "Stamp First Pages" (1088) is the fourth of the page's actions.
  for (const int id : {CRunPage::kIdLabels, CRunPage::kIdStampAll, CRunPage::kIdUndo, 1088})
    if (auto* button = qobject_cast<QAbstractButton*>(view_.run_page_->Control(id));
        button != nullptr && button->isChecked())
      return id;
  return 0;
}

}  // namespace numdesk
