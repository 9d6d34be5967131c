// Saves pictures of the main window on each wizard page, in the states worth a look, and of the
// dialogs the shell shows, into the folder named on the command line: for reviewing the layout
// by eye.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fmt/format.h>
#include <fstream>
#include <functional>

#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pool/engine_pool.hpp"
#include "pages/rename_page.hpp"
#include "pages/run_page.hpp"
#include "dialogs/progress_dlg.hpp"
#include "dialogs/quick_label_dlg.hpp"
#include "settings/registry.hpp"
#include "messages/app_messages.hpp"
#include "shell/handed_over_tasks.hpp"
#include "shell/child_view.hpp"
#include "shell/main_frame.hpp"
#include "resources/version_info.hpp"
#include "messages/window_messages.hpp"
#include "ui/control_id.hpp"

#include "numerel_test/pdf_builder.hpp"
#include "wait_until.hpp"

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

// A PDF of `pages` empty letter-size pages.
std::string SamplePdf(int pages) {
  numerel_test::PdfBuilder pdf;
  std::string kids;
  for (int page = 0; page < pages; ++page) kids += fmt::format("{} 0 R ", 3 + page);
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
  pdf.object(2, fmt::format("<</Type/Pages/Kids[{}]/Count {}>>", kids, pages));
  for (int page = 0; page < pages; ++page)
    pdf.object(3 + page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
  pdf.startxref(pdf.classic_xref(fmt::format("/Size {}/Root 1 0 R", 3 + pages)));
  return pdf.bytes();
}

// Clicks the button with control id `id` of `window`.
void ClickButton(QWidget* window, int id) {
  if (auto* button = numdesk::FindControlAs<QAbstractButton>(window, id)) button->click();
}

void ShowTab(CChildView& view, int tab) {
  numdesk::SendAppMessage(&view, numdesk::WM_VIEW_SELECT_TAB, tab);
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
  // Grown as a maximised window grows: the buttons keep to the corner.
  const QSize opening_size = frame.size();
  frame.resize(opening_size + QSize(500, 300));
  Settle();
  shots.Save(&frame, QStringLiteral("3-documents-grown"));
  frame.resize(opening_size);
  Settle();

  // The options dialog, where advanced renaming is switched on; it shows the Rename page's
  // pattern boxes, and a pattern in one shows whether a line fits.
  shots.SaveModal(
      QStringLiteral("8-options"), [&] { view.OnCommand(numdesk::kIdOptions); },
      [](QWidget* options) {
        if (auto* advanced = numdesk::FindControlAs<QAbstractButton>(options, 1093))
          advanced->setChecked(true);
        static_cast<QDialog*>(options)->accept();
      });
  ShowTab(view, CChildView::kRenameTab);
  if (auto* box = numdesk::FindControlAs<QPlainTextEdit>(&view.rename_page(), 1081))
    box->setPlainText(QStringLiteral("Exhibit [first-bates]-[last-bates] [file-name]"));
  Settle();
  shots.Save(&frame, QStringLiteral("4-rename-advanced"));

  // A real stamp run over two small documents and one that has gone: the warning before it,
  // then the log it leaves. The engines start as the program starts them.
  try {
    numdesk::EnginePool::instance().startAll();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Error: no engines: %s\n", error.what());
    shots.Fail();
  }
  QTemporaryDir documents;
  view.ClearDocumentList();
  view.list_page().InsertDocument(documents.filePath(QStringLiteral("receipt.jpg")), 1);
  for (const auto& [name, page_count] :
       {std::pair{"exhibit 2 - contract.pdf", 5}, std::pair{"exhibit 1 - complaint.pdf", 3}}) {
    const QString path = documents.filePath(QString::fromUtf8(name));
    std::ofstream(path.toStdString(), std::ios::binary) << SamplePdf(page_count);
    view.list_page().InsertDocument(path, page_count);
  }
  ShowTab(view, CChildView::kRunTab);
  QWidget* run = view.run_page().Control(numdesk::kIdRun);
  shots.SaveModal(
      QStringLiteral("9-backup-warning"), [&] { ClickButton(&view.run_page(), numdesk::kIdRun); },
      [](QWidget* warning) { ClickButton(warning, 1); });
  if (!numdesk_test::WaitUntil(
          [&] { return run->isEnabled() && !view.run_page().log_text().isEmpty(); },
          std::chrono::seconds(60))) {
    std::fprintf(stderr, "Error: the run did not end\n");
    shots.Fail();
  }
  Settle();
  shots.Save(&frame, QStringLiteral("5-run-after-run"));

  // Quick Labels asked for more labels than a PDF file holds: the dialog refuses the count and
  // names the limit. The count taken back, the sheet fails for want of a temporary folder, and
  // the progress dialog keeps the error until it is closed.
  ShowTab(view, CChildView::kBatesTab);
  if (auto* number = numdesk::FindControlAs<QPlainTextEdit>(&view.bates_page(), 1010))
    number->setPlainText(QStringLiteral("QL000001"));
  const QByteArray temporary_folder = qgetenv("TMPDIR");
  qputenv("TMPDIR", documents.filePath(QStringLiteral("gone")).toLocal8Bit());
  bool count_refused = false;
  bool quick_labels_error_shown = false;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      Settle();
      shots.Save(box, QStringLiteral("10-quick-labels-count-refused"));
      count_refused = true;
      box->accept();
    } else if (auto* quick = qobject_cast<numdesk::CQuickLabelDlg*>(modal)) {
      if (auto* count =
              numdesk::FindControlAs<QLineEdit>(quick, numdesk::CQuickLabelDlg::kCountEdit))
        count->setText(count_refused ? QStringLiteral("5") : QStringLiteral("2000000000"));
      // Clicked once this look has returned: a refusal's message box waits for the next look.
      QTimer::singleShot(0, quick, [quick] { ClickButton(quick, 1); });
    } else if (auto* progress = qobject_cast<numdesk::CProgressDlg*>(modal)) {
      auto* close =
          numdesk::FindControlAs<QAbstractButton>(progress, numdesk::CProgressDlg::kCancelId);
      if (close == nullptr || !close->isEnabled() || close->text() != QStringLiteral("&Close"))
        return;
      Settle();
      shots.Save(progress, QStringLiteral("10-quick-labels-error"));
      quick_labels_error_shown = true;
      close->click();
    }
  });
  watch.start();
  ClickButton(&view.bates_page(), 1077);
  watch.stop();
  qputenv("TMPDIR", temporary_folder);
  if (!count_refused || !quick_labels_error_shown) {
    std::fprintf(stderr, "Error: the Quick Labels refusal or error did not show\n");
    shots.Fail();
  }

  // A dropped file that the engines cannot count: the checker's question names it.
  const QString pipe = documents.filePath(QStringLiteral("exhibit 4 - scan.pdf"));
  if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0) shots.Fail();
  ShowTab(view, CChildView::kDocumentsTab);
  bool asked = false;
  QTimer look;
  look.callOnTimeout([&] {
    auto* progress = qobject_cast<numdesk::CProgressDlg*>(QApplication::activeModalWidget());
    auto* go_on = progress != nullptr ? numdesk::FindControlAs<QPushButton>(
                                            progress, numdesk::CProgressDlg::kContinueId)
                                      : nullptr;
    if (go_on == nullptr || !go_on->isEnabled() || asked) return;
    asked = true;
    shots.Save(progress, QStringLiteral("11-checker-question"));
    go_on->click();
  });
  look.start(50);
  view.list_page().AddDocuments({pipe}, view.list_page().GetCount(), &frame, true, true);
  look.stop();
  if (!asked) {
    std::fprintf(stderr, "Error: the checker asked nothing about %s\n", qPrintable(pipe));
    shots.Fail();
  }

  // A stamp handed over on the command line swaps the Bates page's buttons.
  numdesk::QueueHandedOverTask(numdesk::GetRegistry(),
                               {QStringLiteral("/home/user/cases/exhibit 1.pdf"), 1, 12});
  // The task first asks whether the unsaved list should be saved: No.
  QTimer discard;
  discard.callOnTimeout([] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::No)->click();
  });
  discard.start(50);
  numdesk::PostAppMessage(&frame, numdesk::WM_RUN_COMMAND_LINE_TASK);
  Settle();
  discard.stop();
  shots.Save(&frame, QStringLiteral("6-bates-numbers-stamp-task"));

  // Stamp and Print of a stamp task where no print service is found (never a real printer):
  // the log says what to set up.
  const QString letter = documents.filePath(QStringLiteral("exhibit 5 - letter.pdf"));
  std::ofstream(letter.toStdString(), std::ios::binary) << SamplePdf(1);
  numdesk::QueueHandedOverTask(numdesk::GetRegistry(), {letter, 1, 1});
  discard.start(50);
  numdesk::PostAppMessage(&frame, numdesk::WM_RUN_COMMAND_LINE_TASK);
  Settle();
  discard.stop();
  const QByteArray search_path = qgetenv("PATH");
  qputenv("PATH", documents.path().toLocal8Bit());
  // The warning before documents change: Continue.
  QTimer go_on;
  go_on.callOnTimeout([] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && qobject_cast<QMessageBox*>(modal) == nullptr) ClickButton(modal, 1);
  });
  go_on.start(50);
  ClickButton(&view.bates_page(), numdesk::kIdStampAndPrint);
  const bool printed = numdesk_test::WaitUntil(
      [&] { return view.run_page().log_text().contains(QStringLiteral("Could not print")); },
      std::chrono::seconds(60));
  numdesk_test::WaitUntil([&] { return run->isEnabled(); }, std::chrono::seconds(60));
  go_on.stop();
  qputenv("PATH", search_path);
  if (!printed) {
    std::fprintf(stderr, "Error: Stamp and Print said nothing of the printing\n");
    shots.Fail();
  }
  Settle();
  shots.Save(&frame, QStringLiteral("12-run-stamp-and-print"));

  // The question before a changed list is dropped.
  shots.SaveModal(
      QStringLiteral("7-save-question"), [&] { frame.OnCommand(numdesk::kIdListNew); },
      [](QWidget* box) { static_cast<QMessageBox*>(box)->reject(); });
  return shots.failed() ? 1 : 0;
}
