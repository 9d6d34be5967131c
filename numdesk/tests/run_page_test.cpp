// The Run page in the real wizard view, driven by clicks and keys: its checks before a run,
// the warning before documents change, runs through real engines, the workers' messages, Cancel
// and Close while running, and the Export menu.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pages/modify_warning.hpp"
#include "pages/rename_page.hpp"
#include "pages/run_page.hpp"
#include "progress/progress_reporter.hpp"
#include "progress/worker_messages.hpp"
#include "run_fixture.hpp"
#include "runs/run_texts.hpp"
#include "settings/registry.hpp"
#include "shell/window_messages.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {
namespace {

using numdesk_test::WaitUntil;

constexpr int kIdStampAll = 1018;
constexpr int kIdUndo = 1019;
constexpr int kIdLabels = 1020;
constexpr int kIdStampFirst = 1088;
constexpr int kIdCancel = 1047;
constexpr int kIdLog = 1017;
constexpr int kIdExport = 1090;

// Handles each modal window that comes up with `handle`, which must close it.
class ModalHandler {
 public:
  explicit ModalHandler(std::function<void(QWidget&)> handle) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, handle = std::move(handle)] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ++shown_;
        handle(*modal);
      }
    });
    timer_.start();
  }
  int shown() const { return shown_; }

 private:
  QTimer timer_;
  int shown_ = 0;
};

// The warning answered with Continue or Cancel, its check box cleared first when asked.
ModalHandler AnswerWarning(bool continue_run, bool clear_box) {
  return ModalHandler([=](QWidget& modal) {
    ASSERT_NE(qobject_cast<CModifyWarning*>(&modal), nullptr);
    EXPECT_EQ(modal.windowTitle(), "Warning");
    auto* box = FindControlAs<QAbstractButton>(&modal, CModifyWarning::kShowAgainId);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), "Show me this message again next time.");
    if (clear_box) QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(FindControl(&modal, continue_run ? 1 : 2), Qt::LeftButton);
  });
}

std::int32_t ShowWarning() { return GetRegistry().GetDWORD(QStringLiteral("show_warning"), 1); }

class RunPage : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    ForgetShellValues();
    GetRegistry().SetDWORD(QStringLiteral("show_warning"), 0);
    frame_ = std::make_unique<CMainFrame>(VersionInfo{}, [] {});
    view().SetStateFiles(std::make_unique<RecordingStateFiles>(record_));
    run().SetEnginePool(*pool);
    view().list_page().SetEnginePool(*pool);
    frame_->show();
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    record_->settings_path = QString::fromStdString((dir / "Numerel4.settings").string());
    SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kRunTab);
  }
  void TearDown() override {
    frame_.reset();
    RunTest::TearDown();
  }

  CChildView& view() const { return frame_->view(); }
  CRunPage& run() const { return view().run_page(); }
  QWidget* Control(int id) const { return run().Control(id); }
  QPlainTextEdit* LogBox() const { return run().ControlAs<QPlainTextEdit>(kIdLog); }
  QProgressBar* Bar() const { return run().ControlAs<QProgressBar>(1026); }

  // Lists the documents in this order with the page counts given.
  void List(const std::vector<std::pair<std::filesystem::path, int>>& documents) {
    for (auto row = documents.rbegin(); row != documents.rend(); ++row)
      view().list_page().InsertDocument(QString::fromStdString(row->first.string()), row->second);
  }
  std::filesystem::path Pdf(const std::string& name, int pages) {
    const std::filesystem::path path = docs / name;
    WritePdf(path, pages);
    return path;
  }
  void Choose(int action) { QTest::mouseClick(Control(action), Qt::LeftButton, {}, QPoint(5, 5)); }
  void ClickRun() { QTest::mouseClick(Control(kIdRun), Qt::LeftButton); }
  // Waits until the page is idle again after a run.
  void WaitForRunEnd() {
    ASSERT_TRUE(WaitUntil([&] { return Control(kIdRun)->isEnabled(); }, std::chrono::seconds(60)));
    numdesk_test::RunEventLoopFor(std::chrono::milliseconds(50));
  }

  std::shared_ptr<RecordingStateFiles::Record> record_ =
      std::make_shared<RecordingStateFiles::Record>();
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(RunPage, AnEmptyListSendsTheUserToTheDocumentsAndRunsNothing) {
  GetRegistry().SetDWORD(QStringLiteral("show_warning"), 1);
  QString caption, text;
  ModalHandler answer([&](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  for (int action : {kIdStampAll, kIdUndo, kIdLabels}) {
    SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kRunTab);
    Choose(action);
    ClickRun();
    EXPECT_EQ(caption, "No Documents");
    EXPECT_EQ(text, "Please insert some documents into the document list.");
    ASSERT_TRUE(WaitUntil([&] { return view().CurrentTab() == CChildView::kDocumentsTab; }));
  }
  EXPECT_EQ(answer.shown(), 3) << "one box each, and no warning";
  EXPECT_TRUE(Control(kIdRun)->isEnabled());
  EXPECT_EQ(run().log_text(), QString());
}

TEST_F(RunPage, TheWarningStopsTheRunOnCancelAndIsGoneOnceTheUserClearsItsBox) {
  const auto file = Pdf("a.pdf", 1);
  const std::string before = et::read_file(file);
  List({{file, 1}});
  Choose(kIdUndo);
  GetRegistry().SetDWORD(QStringLiteral("show_warning"), 1);
  {
    ModalHandler cancel = AnswerWarning(false, false);
    ClickRun();
    EXPECT_EQ(cancel.shown(), 1);
  }
  EXPECT_EQ(ShowWarning(), 1);
  EXPECT_TRUE(Control(kIdRun)->isEnabled());
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(run().log_text(), QString()) << "nothing started";

  {
    ModalHandler go_on = AnswerWarning(true, true);
    ClickRun();
    EXPECT_EQ(go_on.shown(), 1);
    WaitForRunEnd();
  }
  EXPECT_EQ(ShowWarning(), 0);
  const QString undone = QStringLiteral("Error while removing Bates numbers from %1:\r\n"
                                        "The file has no stamp to undo.\r\n")
                             .arg(QString::fromStdString(file.string()));
  EXPECT_EQ(run().log_text(), undone);

  ModalHandler none([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
  ClickRun();
  WaitForRunEnd();
  EXPECT_EQ(none.shown(), 0);
  EXPECT_EQ(run().log_text(), undone + undone);
  EXPECT_EQ(et::read_file(file), before);

  // The warning's own words.
  CModifyWarning warning;
  const auto labels = warning.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Numerel will now modify your document files.  Please be sure you "
                               "have already made back-up copies of your files.");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(FindControl(&warning, 1))->text(), "Continue");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(FindControl(&warning, 2))->text(), "Cancel");
}

// A worker on its own thread talks to the page as the run jobs do; the user's selection in the
// log stays where it was while texts arrive, and the log keeps its CR LF pairs.
TEST_F(RunPage, WorkerMessagesFromAnotherThreadKeepTheSelectionAndTheLineBreaks) {
  run().AppendLog(QStringLiteral("Earlier run.\r\n"));
  QPlainTextEdit* box = LogBox();
  // A double click on the first word selects it.
  QTextCursor inside_word(box->document());
  inside_word.setPosition(3);
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, box->cursorRect(inside_word).center());
  ASSERT_EQ(box->textCursor().selectedText(), "Earlier");

  std::atomic<bool> done = false;
  std::atomic<bool> went_on = false;
  std::atomic<std::intptr_t> asked_to_stop = -1;
  std::thread worker([&] {
    ProgressReporter reporter(&run(), ProgressReporter::Mode::kAppend);
    reporter.SetRange(0, 40);
    reporter.Say(run_texts::kRemovedLine, {QStringLiteral("/d/a.pdf")});
    reporter.SetPos(10);
    went_on = reporter.Ask(run_texts::kCouldNotOpen, {QStringLiteral("/d/b.pdf")});
    asked_to_stop = SendAppMessage(&run(), WM_WORKER_QUERY_CANCELED);
    reporter.AppendPayload("Bates,Number\n1,1\n");
    reporter.Finish();
    done = true;
  });
  const bool finished = WaitUntil([&] { return done.load() && run().csv_text() != ""; });
  worker.join();
  ASSERT_TRUE(finished);
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(50));

  EXPECT_TRUE(went_on) << "the page answers a question at once";
  EXPECT_EQ(asked_to_stop, 0);
  EXPECT_EQ(run().log_text(), "Earlier run.\r\nRemoved Bates numbers from /d/a.pdf.\r\n"
                              "Could not open file /d/b.pdf.\r\n");
  EXPECT_EQ(box->toPlainText(),
            "Earlier run.\nRemoved Bates numbers from /d/a.pdf.\nCould not open file /d/b.pdf.\n")
      << "one line break each";
  EXPECT_EQ(box->textCursor().selectedText(), "Earlier");
  EXPECT_EQ(box->textCursor().anchor(), 0);
  EXPECT_EQ(run().csv_text(), "Bates,Number\n1,1\n");
  EXPECT_EQ(Bar()->maximum(), 40);
  EXPECT_EQ(Bar()->value(), 40) << "the data text fills the bar";
  EXPECT_TRUE(Control(kIdExport)->isEnabled());
  EXPECT_EQ(run().SaveJson()["Log"],
            "Earlier run.\r\nRemoved Bates numbers from /d/a.pdf.\r\nCould not open file "
            "/d/b.pdf.\r\n");
}

// Cancel during an undo: "Stopping..." comes before anything the job says after it, and the
// job ends with "Canceled"; the documents are as they were.
TEST_F(RunPage, CancelStopsTheRunningJob) {
  std::vector<std::pair<std::filesystem::path, int>> listed;
  const auto first = Pdf("d0.pdf", 1);
  const std::string bytes = et::read_file(first);
  for (int i = 0; i < 40; ++i) {
    const auto path = docs / ("d" + std::to_string(i) + ".pdf");
    if (i > 0) et::write_file(path, bytes);
    listed.emplace_back(path, 1);
  }
  List(listed);
  Choose(kIdUndo);
  ClickRun();
  EXPECT_FALSE(Control(kIdRun)->isEnabled());
  ASSERT_TRUE(Control(kIdCancel)->isEnabled());
  QTest::mouseClick(Control(kIdCancel), Qt::LeftButton);
  WaitForRunEnd();
  EXPECT_FALSE(Control(kIdCancel)->isEnabled());
  const QString text = run().log_text();
  EXPECT_TRUE(text.startsWith("Stopping...")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("Canceled\r\n")) << text.toStdString();
  EXPECT_FALSE(text.contains("Stopped.")) << "the job never asked";
  for (const auto& [path, pages] : listed) EXPECT_EQ(et::read_file(path), bytes) << path;
}

// Closing the application while a job runs stops it; the state is saved and the frame closes
// once the job has ended.
TEST_F(RunPage, CloseWhileRunningStopsTheJobThenSavesAndCloses) {
  std::vector<std::pair<std::filesystem::path, int>> listed;
  const auto first = Pdf("d0.pdf", 1);
  for (int i = 1; i < 200; ++i)
    std::filesystem::copy_file(first, docs / ("d" + std::to_string(i) + ".pdf"));
  for (int i = 0; i < 200; ++i) listed.emplace_back(docs / ("d" + std::to_string(i) + ".pdf"), 1);
  List(listed);
  Choose(kIdUndo);
  ClickRun();
  frame_->close();
  ASSERT_TRUE(WaitUntil([&] { return !frame_->isVisible(); }, std::chrono::seconds(60)));
  EXPECT_EQ(record_->writes, std::vector<QString>{record_->settings_path});
  const QString text = run().log_text();
  EXPECT_TRUE(text.contains("Stopping...")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("Canceled\r\n")) << text.toStdString();
  EXPECT_LT(text.count("no stamp to undo"), 200) << "stopped before the end";
}

// Labels need no files, only the list's rows and their page counts: one label per page in
// list order, on the paper chosen, opened when done; a cancelled sheet opens nothing.
TEST_F(RunPage, ALabelSheetOfTheListIsOpenedAndACancelledOneIsNot) {
  List({{docs / "a.pdf", 3}, {docs / "b.pdf", 2}});
  Choose(kIdLabels);
  auto* papers = run().ControlAs<QComboBox>(1064);
  ASSERT_TRUE(papers->isEnabled());
  papers->setFocus();
  QTest::keyClick(papers, Qt::Key_Down);
  EXPECT_EQ(papers->currentIndex(), 1);
  ClickRun();
  WaitForRunEnd();
  ASSERT_TRUE(WaitUntil([&] { return opened.paths.size() == 1; }));
  const std::filesystem::path sheet = opened.paths[0];
  EXPECT_EQ(run().log_text(), "Creating Labels...Saving labels...Opening " +
                                  QString::fromStdString(sheet.string()) + ".Done.");
  EXPECT_TRUE(QpdfAccepts(sheet));
  const std::string labels = et::run_tool("pdftotext", {sheet.string(), "-"}).output;
  for (const char* number : {"000001", "000002", "000003", "000004", "000005"})
    EXPECT_NE(labels.find(number), std::string::npos) << number << " in " << labels;
  EXPECT_EQ(labels.find("000006"), std::string::npos);
  EXPECT_EQ(Bar()->value(), Bar()->maximum());

  run().ClearLog();
  view().list_page().InsertDocument(QString::fromStdString((docs / "long.pdf").string()), 2000);
  ClickRun();
  QTest::mouseClick(Control(kIdCancel), Qt::LeftButton);
  WaitForRunEnd();
  // The thread's own texts come between; the stop texts run on one line.
  const std::string text = run().log_text().toStdString();
  EXPECT_TRUE(text.starts_with("Stopping...")) << text;
  EXPECT_TRUE(text.ends_with("Interrupted by user.Stopped.")) << text;
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(opened.paths.size(), 1u);
}

}  // namespace
}  // namespace numdesk::testing
