/*
 * Holds the two adapter methods that open message boxes: the list window's question about saving,
 * and the task steps' notice that a handed-over task was not taken.
 */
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
  // Yes and No map to their own answers; any other result of the three-button box counts as
  // Cancel.
  return answer == QMessageBox::No ? Answer::kNo : Answer::kCancel;
}

void CChildView::TaskSteps::TellTaskNotTaken(const QString& document,
                                             const QString& settings_file) {
  // The notice goes through ShowNotice, which shows a non-modal box, so the window keeps working
  // while it is up. %1 is filled with the document and %2 with the settings file that could not be
  // written.
  view_.ShowNotice(
      QStringLiteral("Numerel does not carry out the task handed over for %1: it cannot take "
                     "the task off its queue in %2, which cannot be written.\r\n\r\nLater "
                     "tasks wait until that file can be written.")
          .arg(document, settings_file));
}

}  // namespace numdesk
