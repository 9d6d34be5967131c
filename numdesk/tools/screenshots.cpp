// Saves a picture of the main window on each wizard page, and of the dialogs the shell shows,
// into the folder named on the command line: for reviewing the layout by eye.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "pages/list_page.hpp"
#include "pages/rename_page.hpp"
#include "shell/child_view.hpp"
#include "shell/main_frame.hpp"
#include "settings/registry.hpp"
#include "shell/version_info.hpp"
#include "shell/app_messages.hpp"
#include "shell/window_messages.hpp"
#include "ui/control_id.hpp"

namespace {

bool Save(QWidget* widget, const QDir& folder, const QString& name) {
  const QString path = folder.filePath(name + QStringLiteral(".png"));
  if (widget->grab().save(path)) {
    std::printf("%s\n", qPrintable(path));
    return true;
  }
  std::fprintf(stderr, "Error: cannot write %s\n", qPrintable(path));
  return false;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  numdesk::VersionInfo version;
  numdesk::ReadVersionInfo(version);
  // Advanced mode shows the Rename page's pattern boxes, which are hidden otherwise.
  numdesk::GetRegistry().SetDWORD(QStringLiteral("advanced_renaming"), 1);
  numdesk::CMainFrame frame(version, nullptr);
  frame.show();
  Settle();

  // A pattern in a box shows whether a line of text fits.
  if (auto* box = numdesk::FindControlAs<QPlainTextEdit>(&frame.view().rename_page(), 1081))
    box->setPlainText(QStringLiteral("Exhibit [bates-first].pdf"));

  bool saved = true;
  const char* pages[] = {"1-about", "2-bates-numbers", "3-documents", "4-rename", "5-run"};
  for (int tab = 0; tab < numdesk::CChildView::kTabCount; ++tab) {
    numdesk::SendAppMessage(&frame.view(), numdesk::WM_VIEW_SELECT_TAB, tab);
    Settle();
    saved = Save(&frame, folder, QString::fromLatin1(pages[tab])) && saved;
  }

  // A stamp handed over on the command line swaps the Bates page's buttons.
  numdesk::GetRegistry().SetString(QStringLiteral("nextfile"), QStringLiteral("/home/user/cases/exhibit 1.pdf"));
  numdesk::GetRegistry().SetDWORD(QStringLiteral("todo"), 1);
  numdesk::GetRegistry().SetDWORD(QStringLiteral("pagecount"), 12);
  numdesk::PostAppMessage(&frame, numdesk::WM_RUN_COMMAND_LINE_TASK);
  Settle();
  saved = Save(&frame, folder, QStringLiteral("6-bates-numbers-stamp-task")) && saved;

  // The question before a changed list is dropped.
  QTimer::singleShot(200, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      saved = Save(box, folder, QStringLiteral("7-save-question")) && saved;
      static_cast<QMessageBox*>(box)->reject();
    } else {
      saved = false;
    }
  });
  frame.OnCommand(numdesk::kIdListNew);
  return saved ? 0 : 1;
}
