// Saves pictures of the main window on each wizard page, in the states worth a look, and of the
// dialogs the shell shows, into the folder named on the command line: for reviewing the layout
// by eye.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

#include "pages/list_page.hpp"
#include "pages/rename_page.hpp"
#include "pages/run_page.hpp"
#include "settings/registry.hpp"
#include "shell/app_messages.hpp"
#include "shell/child_view.hpp"
#include "shell/main_frame.hpp"
#include "shell/version_info.hpp"
#include "shell/window_messages.hpp"
#include "ui/control_id.hpp"

namespace {

using numdesk::CChildView;

class Shots {
 public:
  explicit Shots(QDir folder) : folder_(std::move(folder)) {}

  void Save(QWidget* widget, const QString& name) {
    const QString path = folder_.filePath(name + QStringLiteral(".png"));
    if (widget->grab().save(path)) {
      std::printf("%s\n", qPrintable(path));
    } else {
      std::fprintf(stderr, "Error: cannot write %s\n", qPrintable(path));
      failed_ = true;
    }
  }
  // Shows `open`'s modal window and saves it once it is up; `close` then ends it.
  void SaveModal(const QString& name, const std::function<void()>& open,
                 const std::function<void(QWidget*)>& close) {
    QTimer::singleShot(300, [&] {
      if (QWidget* window = QApplication::activeModalWidget()) {
        Save(window, name);
        close(window);
      } else {
        std::fprintf(stderr, "Error: %s did not show\n", qPrintable(name));
        failed_ = true;
      }
    });
    open();
  }
  void Fail() { failed_ = true; }
  bool failed() const { return failed_; }

 private:
  QDir folder_;
  bool failed_ = false;
};

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void ShowTab(CChildView& view, int tab) {
  numdesk::SendAppMessage(&view, numdesk::WM_VIEW_SELECT_TAB, tab);
  Settle();
}

// Advanced renaming switched on as the options dialog does it.
void SwitchAdvancedOn(CChildView& view) {
  view.SetOptionsDialog([](const numdesk::OptionsValues& values) {
    numdesk::OptionsValues chosen = values;
    chosen.advanced_renaming = 1;
    return std::optional(chosen);
  });
  view.OnCommand(numdesk::kIdOptions);
  Settle();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  Shots shots{QDir(QString::fromLocal8Bit(argv[1]))};
  numdesk::VersionInfo version;
  numdesk::ReadVersionInfo(version);
  numdesk::CMainFrame frame(version, nullptr);
  CChildView& view = frame.view();
  frame.show();
  Settle();

  // The five pages as a new user first sees them, at the window's opening size.
  const char* pages[] = {"1-about", "2-bates-numbers", "3-documents-empty", "4-rename", "5-run"};
  for (int tab = 0; tab < CChildView::kTabCount; ++tab) {
    ShowTab(view, tab);
    shots.Save(&frame, QString::fromLatin1(pages[tab]));
  }

  // A list of documents of a case.
  for (const char* path : {"/home/user/cases/Halvik/exhibit 3 - letter of 4 May.pdf",
                           "/home/user/cases/Halvik/scans/receipt.jpg",
                           "/home/user/cases/Halvik/exhibit 2 - contract.tif",
                           "/home/user/cases/Halvik/exhibit 1 - complaint.pdf"})
    view.list_page().InsertDocument(QString::fromUtf8(path), 12);
  ShowTab(view, CChildView::kDocumentsTab);
  shots.Save(&frame, QStringLiteral("3-documents-filled"));

  // Advanced mode shows the Rename page's pattern boxes; a pattern shows whether a line fits.
  SwitchAdvancedOn(view);
  ShowTab(view, CChildView::kRenameTab);
  if (auto* box = numdesk::FindControlAs<QPlainTextEdit>(&view.rename_page(), 1081))
    box->setPlainText(QStringLiteral("Exhibit [first-bates]-[last-bates] [file-name]"));
  Settle();
  shots.Save(&frame, QStringLiteral("4-rename-advanced"));

  // The Run page as a reopened list shows its last run: the log kept in the list.
  nlohmann::json run_state = view.run_page().SaveJson();
  run_state["Log"] =
       "ABC000001-ABC000012  /home/user/cases/Halvik/ABC000001-ABC000012.pdf\r\n"
       "ABC000013-ABC000024  /home/user/cases/Halvik/ABC000013-ABC000024.tif\r\n"
       "Error while stamping /home/user/cases/Halvik/scans/receipt.jpg:\r\n"
       "The file was not found.\r\n"
       "ABC000025-ABC000036  /home/user/cases/Halvik/ABC000025-ABC000036.pdf\r\n"
       "Done.\r\n";
  view.run_page().LoadJson(run_state);
  ShowTab(view, CChildView::kRunTab);
  shots.Save(&frame, QStringLiteral("5-run-after-run"));

  // A stamp handed over on the command line swaps the Bates page's buttons.
  numdesk::GetRegistry().SetString(QStringLiteral("nextfile"),
                                   QStringLiteral("/home/user/cases/exhibit 1.pdf"));
  numdesk::GetRegistry().SetDWORD(QStringLiteral("todo"), 1);
  numdesk::GetRegistry().SetDWORD(QStringLiteral("pagecount"), 12);
  numdesk::PostAppMessage(&frame, numdesk::WM_RUN_COMMAND_LINE_TASK);
  Settle();
  shots.Save(&frame, QStringLiteral("6-bates-numbers-stamp-task"));

  // The question before a changed list is dropped.
  shots.SaveModal(
      QStringLiteral("7-save-question"), [&] { frame.OnCommand(numdesk::kIdListNew); },
      [](QWidget* box) { static_cast<QMessageBox*>(box)->reject(); });
  return shots.failed() ? 1 : 0;
}
