#include "shell/child_view_adapters.hpp"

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

}  // namespace numdesk
