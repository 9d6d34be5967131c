// The Run page in the real wizard view, driven by clicks and keys: its checks before a run,
// the warning before documents change, runs through real engines, the workers' messages, Cancel
// and Close while running, and the Export menu.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <utility>

#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "dialogs/modify_warning.hpp"
#include "pages/rename_page.hpp"
#include "pages/run_page.hpp"
#include "pool/engine_connection.hpp"
#include "modal_answer.hpp"
#include "platform/child_process.hpp"
#include "dialogs/progress_dlg.hpp"
#include "progress/progress_reporter.hpp"
#include "protoc_runner.hpp"
#include "progress/worker_messages.hpp"
#include "run_fixture.hpp"
#include "dialogs/quick_label_dlg.hpp"
#include "runs/run_journal.hpp"
#include "runs/run_texts.hpp"
#include "shell/handed_over_tasks.hpp"
#include "settings/local_path.hpp"
#include "settings/registry.hpp"
#include "settings/state_document.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "stamp_options.hpp"
#include "ui/control_id.hpp"
#include "user_input.hpp"
#include "user_text_checks.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {
namespace {

using numdesk_test::WaitUntil;
using testing::MessageBoxAnswer;
using testing::ModalAnswer;

constexpr int kIdStampAll = 1018;
constexpr int kIdUndo = 1019;
constexpr int kIdLabels = 1020;
constexpr int kIdStampFirst = 1088;
constexpr int kIdCancel = 1047;
constexpr int kIdLog = 1017;
constexpr int kIdExport = 1090;

// The warning answered with Continue or Cancel, its check box cleared first when asked.
ModalAnswer<CModifyWarning> AnswerWarning(bool continue_run, bool clear_box) {
  return ModalAnswer<CModifyWarning>([=](CModifyWarning& warning) {
    EXPECT_EQ(warning.windowTitle(), "Warning");
    auto* box = FindControlAs<QAbstractButton>(&warning, CModifyWarning::kShowAgainId);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), "Show me this message again next time.");
    if (clear_box) QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(FindControl(&warning, continue_run ? 1 : 2), Qt::LeftButton);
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
  // Lists `count` copies of one one-page PDF, d0.pdf and on, in that order.
  std::vector<std::pair<std::filesystem::path, int>> ListCopies(int count) {
    std::vector<std::pair<std::filesystem::path, int>> listed;
    const auto first = Pdf("d0.pdf", 1);
    for (int i = 0; i < count; ++i) {
      const auto path = docs / ("d" + std::to_string(i) + ".pdf");
      if (i > 0) std::filesystem::copy_file(first, path);
      listed.emplace_back(path, 1);
    }
    List(listed);
    return listed;
  }
  std::filesystem::path Pdf(const std::string& name, int pages) {
    const std::filesystem::path path = docs / name;
    WritePdf(path, pages);
    return path;
  }
  void Choose(int action) { QTest::mouseClick(Control(action), Qt::LeftButton, {}, QPoint(5, 5)); }
  void ClickRun() { QTest::mouseClick(Control(kIdRun), Qt::LeftButton); }
  // Clicks Export and returns its menu once it shows.
  QMenu* OpenExportMenu() {
    QTest::mouseClick(Control(kIdExport), Qt::LeftButton);
    QMenu* menu = run().findChild<QMenu*>();
    if (!WaitUntil([&] { return menu != nullptr && menu->isVisible(); })) return nullptr;
    return menu;
  }
  // Clicks item `index` of the Export menu.
  void ChooseExport(int index) {
    QMenu* menu = OpenExportMenu();
    ASSERT_NE(menu, nullptr);
    QAction* item = menu->actions().at(index);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }
  // Replaces the text of box `id` of `page` by typing, as the user does.
  static void Type(QWidget* page, int id, const QString& text) {
    auto* box = FindControlAs<QPlainTextEdit>(page, id);
    box->setFocus(Qt::MouseFocusReason);
    numdesk_test::ReplaceTextByKeys(box, text);
  }
  void ShowTab(int tab) { SendAppMessage(&view(), WM_VIEW_SELECT_TAB, tab); }
  // A folder of its own holding a stand-in for the print service's lp: a shell script with
  // `body`.
  std::filesystem::path FakeLp(const std::string& body) {
    const std::filesystem::path bin = dir / ("bin" + std::to_string(++fake_lps_));
    std::filesystem::create_directories(bin);
    et::write_file(bin / "lp", "#!/bin/sh\n" + body);
    std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
    return bin;
  }
  // Puts a stand-in for lpstat with `body` beside the lp of `bin`.
  static void FakeLpstat(const std::filesystem::path& bin, const std::string& body) {
    et::write_file(bin / "lpstat", "#!/bin/sh\n" + body);
    std::filesystem::permissions(bin / "lpstat", std::filesystem::perms::owner_all);
  }
  // An lp script that keeps its arguments, a line each after their count, in `folder` /
  // "arguments", and a copy of the file it was given (its last argument) as "copy.pdf".
  static std::string RecordingLp(const std::filesystem::path& folder) {
    return "printf '%s\\n' \"$#\" \"$@\" > '" + (folder / "arguments").string() +
           "'\nfor given; do :; done\n/bin/cp \"$given\" '" + (folder / "copy.pdf").string() +
           "'\n";
  }
  // Starts a command-line stamp of `file` (`pages` pages) and returns the Bates page's
  // "Stamp and Print".
  QWidget* StampTask(const std::filesystem::path& file, int pages) {
    QueueHandedOverTask(GetRegistry(), {QString::fromStdString(file.string()), 1, pages});
    SendAppMessage(&view(), WM_RUN_COMMAND_LINE_TASK);
    EXPECT_TRUE(WaitUntil([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
    QWidget* stamp_and_print = view().bates_page().Control(kIdStampAndPrint);
    EXPECT_TRUE(stamp_and_print->isVisible());
    return stamp_and_print;
  }
  // Waits until the page is idle again after a run: all that the worker said has come by then.
  void WaitForRunEnd() {
    ASSERT_TRUE(WaitUntil([&] { return Control(kIdRun)->isEnabled(); }, std::chrono::seconds(60)));
  }

  std::shared_ptr<RecordingStateFiles::Record> record_ =
      std::make_shared<RecordingStateFiles::Record>();
  std::unique_ptr<CMainFrame> frame_;
  int fake_lps_ = 0;
};

TEST_F(RunPage, AnEmptyListSendsTheUserToTheDocumentsAndRunsNothing) {
  GetRegistry().SetDWORD(QStringLiteral("show_warning"), 1);
  MessageBoxAnswer answer(QMessageBox::Ok);
  for (int action : {kIdStampAll, kIdUndo, kIdLabels}) {
    SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kRunTab);
    Choose(action);
    ClickRun();
    EXPECT_EQ(answer.title(), "No Documents");
    EXPECT_EQ(answer.text(), "Please insert some documents into the document list.");
    EXPECT_EQ(answer.icon(), QMessageBox::NoIcon);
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
    ModalAnswer<CModifyWarning> cancel = AnswerWarning(false, false);
    ClickRun();
    EXPECT_EQ(cancel.shown(), 1);
  }
  EXPECT_EQ(ShowWarning(), 1);
  EXPECT_TRUE(Control(kIdRun)->isEnabled());
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(run().log_text(), QString()) << "nothing started";

  {
    ModalAnswer<CModifyWarning> go_on = AnswerWarning(true, true);
    ClickRun();
    EXPECT_EQ(go_on.shown(), 1);
    WaitForRunEnd();
  }
  EXPECT_EQ(ShowWarning(), 0);
  const QString undone = QStringLiteral("%1 was not stamped: left as it was.\r\n")
                             .arg(QString::fromStdString(file.string()));
  EXPECT_EQ(run().log_text(), undone);

  ModalAnswer<QDialog> none([](QDialog& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
  ClickRun();
  WaitForRunEnd();
  EXPECT_EQ(none.shown(), 0);
  EXPECT_EQ(run().log_text(), undone + undone);
  EXPECT_EQ(et::read_file(file), before);

  // The warning's own words.
  CModifyWarning warning;
  const auto labels = warning.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(),
            "Numerel will now modify your document files.  Please be sure you "
            "have already made back-up copies of your files.");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(FindControl(&warning, 1))->text(), "Continue");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(FindControl(&warning, 2))->text(), "Cancel");
}

// The warning's event loop lets a Run posted meanwhile through (a second instance's task
// posts one); it must not start a run of its own beside the one being confirmed.
TEST_F(RunPage, ARunPostedWhileTheWarningIsOpenStartsNothing) {
  const auto file = Pdf("a.pdf", 1);
  List({{file, 1}});
  Choose(kIdUndo);
  GetRegistry().SetDWORD(QStringLiteral("show_warning"), 1);
  bool posted = false;
  ModalAnswer<CModifyWarning> go_on([&](CModifyWarning& warning) {
    if (!std::exchange(posted, true)) PostCommand(&run(), kIdRun);
    QApplication::processEvents();
    QTest::mouseClick(FindControl(&warning, 1), Qt::LeftButton);
  });
  ClickRun();
  WaitForRunEnd();
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(200));
  EXPECT_EQ(go_on.shown(), 1);
  EXPECT_EQ(run().log_text().count("was not stamped: left as it was."), 1)
      << run().log_text().toStdString();
  EXPECT_TRUE(Control(kIdRun)->isEnabled());
}

// Before anything runs, a stamp checks the Rename page, then every action but an undo the
// Bates Numbers page; a failed check shows its page and starts nothing.
TEST_F(RunPage, AFailedCheckShowsItsPageAndRunsNothingButAnUndoNeedsNoBatesNumber) {
  const auto file = Pdf("a.pdf", 1);
  const std::string bytes = et::read_file(file);
  List({{file, 1}});
  view().SetOptionsDialog([](const OptionsValues&) { return OptionsValues{1, 0}; });
  frame_->OnCommand(kIdOptions);
  ShowTab(CChildView::kRenameTab);
  Type(&view().rename_page(), 1081, QStringLiteral("A:B [file-name]"));
  ShowTab(CChildView::kBatesTab);
  Type(&view().bates_page(), 1010, QStringLiteral("  "));

  struct Case {
    int action;
    QString refusal;
    int tab;
  };
  const QString bad_name = "File names cannot contain the : character.";
  const QString no_number = "Please enter a starting bates number.";
  for (const Case& c : {Case{kIdStampAll, bad_name, CChildView::kRenameTab},
                        Case{kIdStampFirst, bad_name, CChildView::kRenameTab},
                        Case{kIdLabels, no_number, CChildView::kBatesTab}}) {
    ShowTab(CChildView::kRunTab);
    Choose(c.action);
    MessageBoxAnswer answer(QMessageBox::Ok);
    ClickRun();
    EXPECT_EQ(answer.shown(), 1) << c.action;
    EXPECT_EQ(answer.text(), c.refusal) << c.action;
    EXPECT_TRUE(WaitUntil([&] { return view().CurrentTab() == c.tab; })) << c.action;
    EXPECT_TRUE(Control(kIdRun)->isEnabled());
  }
  // With a good name the stamp stops at the starting number.
  ShowTab(CChildView::kRenameTab);
  Type(&view().rename_page(), 1081, QString());
  ShowTab(CChildView::kRunTab);
  Choose(kIdStampAll);
  {
    MessageBoxAnswer answer(QMessageBox::Ok);
    ClickRun();
    EXPECT_EQ(answer.text(), no_number);
    EXPECT_TRUE(WaitUntil([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  }
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(run().log_text(), QString());
  EXPECT_EQ(et::read_file(file), bytes);

  ShowTab(CChildView::kRunTab);
  Choose(kIdUndo);
  MessageBoxAnswer none(QMessageBox::Ok);
  ClickRun();
  WaitForRunEnd();
  EXPECT_EQ(none.shown(), 0);
  EXPECT_TRUE(run().log_text().endsWith("was not stamped: left as it was.\r\n"))
      << run().log_text().toStdString();
}

// Stamp First Pages of a 10-page and a 2-page document: one stamp each, at the place chosen,
// one number per document (the last number of the run is the start + 1), and the bar's
// total 10 + 2 + 2 + 2. The requests are read by protoc.
TEST_F(RunPage, FirstPagesOfATenAndATwoPageDocument) {
  const auto ten = Pdf("ten.pdf", 10);
  const auto two = Pdf("two.pdf", 2);
  List({{ten, 10}, {two, 2}});
  ShowTab(CChildView::kBatesTab);
  Type(&view().bates_page(), 1010,
       QStringLiteral("X[bates-number:000001] of [bates-count:000000]"));
  auto* location = view().bates_page().ControlAs<QComboBox>(1021);
  location->setFocus();
  QTest::keyClick(location, Qt::Key_Home);
  QTest::keyClick(location, Qt::Key_Down);  // top centre
  ASSERT_EQ(location->currentIndex(), 1);
  ShowTab(CChildView::kRenameTab);
  for (int keep : {1050, 1055}) {
    auto* radio = view().rename_page().ControlAs<QAbstractButton>(keep);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
    ASSERT_TRUE(radio->isChecked());
  }
  ShowTab(CChildView::kRunTab);
  Choose(kIdStampFirst);
  ASSERT_TRUE(view().bates_page().Validate());

  // The requests as the run builds them, document after document.
  const std::unique_ptr<StampSettings> settings = run().BuildStampSettings();
  const std::vector<RunDocument> documents = run().CollectDocuments();
  ASSERT_EQ(documents.size(), 2u);
  const std::vector<std::string> texts = {"X000001 of 000002", "X000002 of 000002"};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    EXPECT_EQ(documents[i].item_id, static_cast<std::int32_t>(i));
    EXPECT_EQ(documents[i].list_window, &view().list_page());
    numerel::RequestWrapper request;
    BuildStampRequest(*settings, documents[i].path, documents[i].page_count, request);
    settings->Context().NextDocument();
    const std::string decoded =
        numerlib::testing::protoc_decode("numerel.RequestWrapper", request.SerializeAsString(),
                                         numerlib::testing::engine_schema_dir());
    std::size_t specs = 0;
    for (std::size_t at = decoded.find("stamp_specs {"); at != std::string::npos;
         at = decoded.find("stamp_specs {", at + 1))
      ++specs;
    EXPECT_EQ(specs, 1u) << decoded;
    EXPECT_NE(decoded.find("    text: \"" + texts[i] + "\"\n    location: TopCenter\n"),
              std::string::npos)
        << decoded;
    EXPECT_EQ(decoded.find("page_labels"), std::string::npos) << decoded;
  }

  ClickRun();
  WaitForRunEnd();
  EXPECT_EQ(Bar()->maximum(), 16);
  EXPECT_EQ(Bar()->value(), 16);
  EXPECT_EQ(PageText(ten, 1), "X000001of000002");
  EXPECT_EQ(PageText(ten, 2), "");
  EXPECT_EQ(PageText(two, 1), "X000002of000002");
  EXPECT_EQ(PageText(two, 2), "");
  EXPECT_TRUE(QpdfAccepts(ten));
  EXPECT_TRUE(QpdfAccepts(two));
}

// Whether the word of page `page` runs past the page's left or right edge, as pdftotext places
// the word and the page.
bool WordPastThePagesEdge(const std::filesystem::path& file, int page) {
  const std::string number = std::to_string(page);
  const std::string boxes =
      et::run_tool("pdftotext", {"-bbox", "-f", number, "-l", number, file.string(), "-"}).output;
  const auto value = [&](const std::string& key) {
    const std::size_t at = boxes.find(key + "=\"");
    EXPECT_NE(at, std::string::npos) << key << " in " << boxes;
    return at == std::string::npos ? 0.0 : std::stod(boxes.substr(at + key.size() + 2));
  };
  return value("xMin") < 0 || value("xMax") > value("<page width");
}

// A number wider than its page is stamped all the same, and the log says on how many pages of
// which document, from which page: those pages show only part of it.
TEST_F(RunPage, ANumberWiderThanItsPageIsSaidInTheLog) {
  const std::filesystem::path mixed = docs / "mixed.pdf";
  et::qpdf_rewrite(et::pdf_of_objects({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}),
                   {}, mixed);
  const auto letter = Pdf("letter.pdf", 1);
  List({{mixed, 3}, {letter, 1}});
  ShowTab(CChildView::kBatesTab);
  Type(&view().bates_page(), 1010, QStringLiteral("XYZ000074"));
  auto* size = view().bates_page().ControlAs<QLineEdit>(1014);
  size->setFocus(Qt::MouseFocusReason);
  size->selectAll();
  QTest::keyClicks(size, QStringLiteral("24"));
  ShowTab(CChildView::kRunTab);
  Choose(kIdStampAll);
  ClickRun();
  WaitForRunEnd();

  EXPECT_EQ(PageText(mixed, 1), "XYZ000074");
  EXPECT_EQ(PageText(letter, 1), "XYZ000077");
  EXPECT_FALSE(WordPastThePagesEdge(mixed, 1));
  EXPECT_TRUE(WordPastThePagesEdge(mixed, 2));
  EXPECT_TRUE(WordPastThePagesEdge(mixed, 3));
  EXPECT_FALSE(WordPastThePagesEdge(letter, 1));
  const QString text = run().log_text();
  EXPECT_EQ(text.count("wider than"), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(mixed.string()) +
                            ": the number is wider than 2 of its pages (the first is page 2), "
                            "which show only part of it. Choose a smaller font size or a shorter "
                            "number.\r\n"))
      << text.toStdString();
}

// A document's range is the numbers its stamped pages took: with Stamp First Pages the one
// number of its first page. The range the file records, its new name from the first and last
// numbers, the log line, the CSV row and the run's last number ([bates-count] in a page label)
// agree; with every page stamped the ranges are the documents' pages.
TEST_F(RunPage, EachDocumentsRangeIsTheNumbersItsStampedPagesTook) {
  view().SetOptionsDialog([](const OptionsValues&) { return OptionsValues{1, 0}; });
  frame_->OnCommand(kIdOptions);
  ShowTab(CChildView::kBatesTab);
  Type(&view().bates_page(), 1010, QStringLiteral("ABC000001"));
  const auto click_radio = [&](int id) {
    auto* radio = view().rename_page().ControlAs<QAbstractButton>(id);
    ASSERT_TRUE(WaitUntil([&] { return radio->isVisible(); })) << id;
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
    ASSERT_TRUE(radio->isChecked()) << id;
  };
  // Lists a 3-page and a 2-page document made afresh, chooses on the Rename page, and runs.
  const auto run_list = [&](int action, const std::string& prefix,
                            const std::function<void()>& choose_names) {
    const auto three = Pdf(prefix + "three.pdf", 3);
    const auto two = Pdf(prefix + "two.pdf", 2);
    view().ClearDocumentList();
    List({{three, 3}, {two, 2}});
    ShowTab(CChildView::kRenameTab);
    choose_names();
    ShowTab(CChildView::kRunTab);
    Choose(action);
    ClickRun();
    WaitForRunEnd();
    return std::pair{three, two};
  };
  struct Case {
    int action;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> ranges;  // three.pdf's, then two.pdf's
    std::string bates_count;
  };
  for (const Case& c :
       {Case{kIdStampFirst, "first", {{"000001", "000001"}, {"000002", "000002"}}, "000002"},
        Case{kIdStampAll, "all", {{"000001", "000003"}, {"000004", "000005"}}, "000005"}}) {
    SCOPED_TRACE(c.folder);
    std::filesystem::create_directories(docs / c.folder);
    const auto [three, two] = run_list(c.action, c.folder + "/", [&] {
      click_radio(1050);
      click_radio(1057);  // [first-bates]-[last-bates]
    });

    QString expected_log;
    std::string rows = "Bates|Number|File|New Name (if renamed) |Error (if any)\n";
    for (std::size_t i = 0; i < c.ranges.size(); ++i) {
      const auto& [first, last] = c.ranges[i];
      const std::filesystem::path renamed = docs / c.folder / (first + "-" + last + ".pdf");
      ASSERT_TRUE(std::filesystem::exists(renamed)) << run().log_text().toStdString();
      EXPECT_EQ(InfoValue(renamed, "vkmt_bates_NumBegin"), first);
      EXPECT_EQ(InfoValue(renamed, "vkmt_bates_NumEnd"), last);
      EXPECT_EQ(PageText(renamed, 1), "ABC" + first);
      expected_log += QString::fromStdString(first + "-" + last + "  " + renamed.string() + "\r\n");
      rows += first + "|" + last + "|" + (i == 0 ? three : two).string() + "|" + renamed.string() +
              "|\n";
    }
    EXPECT_EQ(run().log_text(), expected_log);
    EXPECT_EQ(CsvRowsAsRead(run().csv_text(), dir / "log.csv"), rows);

    // The same list again, kept names, a page label of the run's last number.
    const auto [three_again, two_again] = run_list(c.action, c.folder + "/again ", [&] {
      click_radio(1055);
      Type(&view().rename_page(), 1080, QStringLiteral("[bates-count:000000]"));
    });
    for (const auto& labelled : {three_again, two_again}) {
      const std::string labels =
          et::run_tool("qpdf", {"--json", "--json-key=pagelabels", labelled.string()}).output;
      EXPECT_NE(labels.find("\"/P\": \"u:" + c.bates_count + "\""), std::string::npos)
          << labelled << labels;
    }
  }
}

// A stamp task from the command line keeps the user's starting number, which Stamp and Save
// then stamps; the box's instruction alone is no number to count from and is refused.
TEST_F(RunPage, ACommandLineStampKeepsTheUsersStartingNumber) {
  ShowTab(CChildView::kBatesTab);
  Type(&view().bates_page(), 1010, QStringLiteral("Case 000777"));
  const auto file = Pdf("four.pdf", 4);
  const std::string bytes = et::read_file(file);
  CVORegistry& registry = GetRegistry();
  QueueHandedOverTask(registry, {QString::fromStdString(file.string()), 1, 4});
  SendAppMessage(&view(), WM_RUN_COMMAND_LINE_TASK);
  ASSERT_TRUE(WaitUntil([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  EXPECT_EQ(view().bates_page().GetNumberText(), "Case 000777");
  QWidget* stamp_and_save = view().bates_page().Control(kIdStampAndSave);
  ASSERT_TRUE(stamp_and_save->isVisible());

  // The instruction typed back into the box stops the stamp before anything changes.
  Type(&view().bates_page(), 1010,
       QStringLiteral("The last number in this box\nwill be the starting Bates number."));
  {
    MessageBoxAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(stamp_and_save, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return answer.shown() == 1; }));
    EXPECT_EQ(answer.text(), "Please enter a starting bates number.");
    EXPECT_TRUE(
        WaitUntil([&] { return frame_->focusWidget() == view().bates_page().Control(1010); }));
  }
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(run().log_text(), QString());
  EXPECT_EQ(et::read_file(file), bytes);

  Type(&view().bates_page(), 1010, QStringLiteral("Case 000777"));
  QTest::mouseClick(stamp_and_save, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !Control(kIdRun)->isEnabled(); }));
  WaitForRunEnd();
  const char* stamps[] = {"Case000777", "Case000778", "Case000779", "Case000780"};
  for (int number = 1; number <= 4; ++number)
    EXPECT_EQ(PageText(file, number), stamps[number - 1]) << number;
}

// A no-break space typed in the starting number goes to the engine as typed, and the saved
// file keeps it as typed. The stamp's font has no glyph for it, so the engine draws a "?" in
// its place; a blank there would mean that the box's text lost it on the way.
// The stamp's text encoding has no no-break space: the run refuses it by name and touches no
// file, and the text is still kept as typed.
TEST_F(RunPage, ANoBreakSpaceTypedInTheStartingNumberIsRefusedBeforeAnyFileAndKeptAsTyped) {
  const auto one = Pdf("one.pdf", 1);
  const std::string bytes = et::read_file(one);
  List({{one, 1}});
  ShowTab(CChildView::kBatesTab);
  Type(&view().bates_page(), 1010, QStringLiteral("Case"));
  QWidget* number = view().bates_page().Control(1010);
  numdesk_test::TypeCharacter(number, QChar(0x00A0));
  QTest::keyClicks(number, QStringLiteral("000001"));
  ShowTab(CChildView::kRunTab);
  Choose(kIdStampAll);
  {
    MessageBoxAnswer answer(QMessageBox::Ok);
    ClickRun();
    EXPECT_EQ(answer.shown(), 1);
    EXPECT_TRUE(answer.text().contains(QStringLiteral("U+00A0"))) << answer.text().toStdString();
  }
  EXPECT_TRUE(WaitUntil([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  EXPECT_EQ(et::read_file(one), bytes);

  const auto saved = dir / "saved.nmv4";
  WriteStateDocument(
      StateDocumentPages{view().list_page(), view().bates_page(), run(), view().rename_page()},
      PathText(saved));
  const std::string read_back =
      et::run_tool("python3", {"-c",
                               "import json,sys\n"
                               "state = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                               "print(ascii(state['Bates']['NumberText']))",
                               saved.string()})
          .output;
  EXPECT_EQ(read_back, "'Case\\xa0000001'\n");
}

// Alternating swaps left and right on every stamped page, and only a stamp at the left or
// right has sides to swap.
TEST_F(RunPage, AlternateSwapsSidesOnlyForAStampAtTheLeftOrRight) {
  const auto two = Pdf("two.pdf", 2);
  List({{two, 2}});
  auto* location = view().bates_page().ControlAs<QComboBox>(1021);
  auto* alternate = view().bates_page().ControlAs<QAbstractButton>(1027);
  struct Case {
    int location_index;
    std::vector<std::string> locations;  // as protoc names them, page by page
  };
  for (const Case& c : {Case{2, {"TopRight", "TopLeft"}}, Case{1, {"TopCenter", "TopCenter"}},
                        Case{0, {"TopLeft", "TopRight"}}}) {
    ShowTab(CChildView::kBatesTab);
    location->setFocus();
    QTest::keyClick(location, Qt::Key_Home);
    if (!alternate->isChecked())
      QTest::mouseClick(alternate, Qt::LeftButton, {}, QPoint(5, alternate->height() / 2));
    for (int i = 0; i < c.location_index; ++i) QTest::keyClick(location, Qt::Key_Down);
    ASSERT_TRUE(view().bates_page().Validate());
    const std::unique_ptr<StampSettings> settings = run().BuildStampSettings();
    numerel::RequestWrapper request;
    BuildStampRequest(*settings, run().CollectDocuments()[0].path, 2, request);
    const std::string decoded =
        numerlib::testing::protoc_decode("numerel.RequestWrapper", request.SerializeAsString(),
                                         numerlib::testing::engine_schema_dir());
    std::vector<std::string> locations;
    for (std::size_t at = decoded.find("location: "); at != std::string::npos;
         at = decoded.find("location: ", at + 1))
      locations.push_back(decoded.substr(at + 10, decoded.find('\n', at) - at - 10));
    EXPECT_EQ(locations, c.locations) << decoded;
  }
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
  EXPECT_EQ(run().log_text(),
            "Earlier run.\r\nRemoved Bates numbers from /d/a.pdf.\r\n"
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
  // A CR LF that arrives in two appends is one line break, and the log keeps both bytes.
  run().AppendLog(QStringLiteral("Split\r"));
  run().AppendLog(QStringLiteral("\nthen\rlone\r\n"));
  EXPECT_TRUE(box->toPlainText().endsWith("/d/b.pdf.\nSplit\nthen\nlone\n"))
      << box->toPlainText().toStdString();
  EXPECT_TRUE(run().log_text().endsWith("/d/b.pdf.\r\nSplit\r\nthen\rlone\r\n"));
}

// Cancel during an undo: "Stopping..." comes before anything the job says after it, and the
// job ends with "Canceled"; the documents are as they were.
TEST_F(RunPage, CancelStopsTheRunningJob) {
  const auto listed = ListCopies(40);
  const std::string bytes = et::read_file(listed[0].first);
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

// Undo after a cancelled stamp run: the documents it stamped are taken back, and those it never
// reached are said to be left as they were, not as errors.
TEST_F(RunPage, UndoAfterACancelledRunLeavesTheUnstampedAsTheyWereWithoutAnError) {
  const auto listed = ListCopies(40);
  const std::string bytes = et::read_file(listed[0].first);
  Choose(kIdStampAll);
  ClickRun();
  QTest::mouseClick(Control(kIdCancel), Qt::LeftButton);
  WaitForRunEnd();
  ASSERT_TRUE(run().log_text().endsWith("Canceled\r\n")) << run().log_text().toStdString();
  int unstamped = 0;
  for (const auto& [path, pages] : listed) unstamped += et::read_file(path) == bytes ? 1 : 0;
  ASSERT_GT(unstamped, 0) << "the cancel came before the end";

  run().ClearLog();
  Choose(kIdUndo);
  ClickRun();
  WaitForRunEnd();
  const QString text = run().log_text();
  EXPECT_FALSE(text.contains("Error")) << text.toStdString();
  EXPECT_EQ(text.count(" was not stamped: left as it was.\r\n"), unstamped) << text.toStdString();
  EXPECT_EQ(text.count("Removed Bates numbers from "), 40 - unstamped) << text.toStdString();
  for (const auto& [path, pages] : listed) EXPECT_EQ(et::read_file(path), bytes) << path;
}

// Closing the application while a job runs stops it; the state is saved and the frame closes
// once the job has ended.
TEST_F(RunPage, CloseWhileRunningStopsTheJobThenSavesAndCloses) {
  ListCopies(200);
  Choose(kIdUndo);
  ClickRun();
  frame_->close();
  ASSERT_TRUE(WaitUntil([&] { return !frame_->isVisible(); }, std::chrono::seconds(60)));
  EXPECT_EQ(record_->writes, std::vector<QString>{record_->settings_path});
  const QString text = run().log_text();
  EXPECT_TRUE(text.contains("Stopping...")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("Canceled\r\n")) << text.toStdString();
  EXPECT_LT(text.count("not stamped"), 200) << "stopped before the end";
}

// A worker that says its last words the moment it is told to stop, before the page's own
// code after the cancel has run.
class QuickToStop : public ProgressCallback {
 public:
  explicit QuickToStop(QObject* page) : page_(page) {}
  void Cancel() override {
    PostAppMessage(page_, WM_WORKER_LOG_TEXT, 0, 0,
                   std::make_unique<LogTextPayload>(QStringLiteral("Error while stamping x")));
  }

 private:
  QObject* page_;
};

// Stamp requests written to engines so far.
std::atomic<int> stamps_written{0};
void CountStamps(const FramedRequest& framed, pid_t) {
  const numerel::RequestWrapper request = framed.Decode();
  if (request.uri() == "/nmv/stamp") ++stamps_written;
}

// With every engine stopped the run cannot get far. Cancel, and Close, each stop it:
// "Stopping..." comes first, on a line of its own, even before a worker that answers at once;
// Cancel goes grey at once; the bar shows how far the run got, not a full bar.
TEST_F(RunPage, StoppingComesFirstOnItsOwnLineAndTheBarIsNotFilled) {
  pool->setSilenceBound(std::chrono::seconds(3));
  ListCopies(8);
  struct Observing {
    Observing() { SetRequestWriteObserver(&CountStamps); }
    ~Observing() { SetRequestWriteObserver(nullptr); }
  } observing;
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "Close" : "Cancel");
    // The engines given up at the last stop have been replaced.
    StopIdleEngines(EnginePool::kEngineCount);
    stamps_written = 0;
    run().ClearLog();
    Choose(kIdStampAll);
    ClickRun();
    ASSERT_TRUE(Control(kIdCancel)->isEnabled());
    // Every engine holds a stamp: the run cannot end before the bound.
    ASSERT_TRUE(WaitUntil([] { return stamps_written == EnginePool::kEngineCount; }));
    auto quick = std::make_shared<QuickToStop>(&run());
    SendAppMessage(&run(), WM_WORKER_ADD_CANCEL_CALLBACK, 0, 0,
                   std::make_unique<CancelCallbackPayload>(quick));
    if (close)
      frame_->close();
    else
      QTest::mouseClick(Control(kIdCancel), Qt::LeftButton);
    // The window's close reaches the page as a message; the silent engines hold the run.
    ASSERT_TRUE(WaitUntil([&] { return run().log_text().contains("Stopping..."); }));
    ASSERT_FALSE(Control(kIdRun)->isEnabled()) << "the run ended before the bound";
    EXPECT_FALSE(Control(kIdCancel)->isEnabled());
    if (close) {
      ASSERT_TRUE(WaitUntil([&] { return !frame_->isVisible(); }, std::chrono::seconds(60)));
    } else {
      WaitForRunEnd();
    }
    const QString text = run().log_text();
    EXPECT_TRUE(text.startsWith("Stopping...\r\nError while stamping x")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("Canceled\r\n")) << text.toStdString();
    EXPECT_LT(Bar()->value(), Bar()->maximum());
  }
}

// An engine that stops answering does not keep the application open: closing during a run
// ends it within the silence bound, with the silent engine's document logged as failed.
TEST_F(RunPage, CloseWithASilentEngineEndsWithinTheBound) {
  pool->setSilenceBound(std::chrono::milliseconds(1000));
  const auto listed = ListCopies(20);
  const std::string original = et::read_file(listed[0].first);
  // The run is lent every idle engine at once, this one too.
  const std::uint64_t id = AcquireWithin();
  const pid_t silent = EnginePid(id);
  pool->release(id);
  ASSERT_EQ(::kill(silent, SIGSTOP), 0);
  Choose(kIdUndo);
  ClickRun();
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(500));
  const auto closed = std::chrono::steady_clock::now();
  frame_->close();
  ASSERT_TRUE(WaitUntil([&] { return !frame_->isVisible(); }, std::chrono::seconds(60)));
  EXPECT_LT(std::chrono::steady_clock::now() - closed, EnginePool::kSilenceBound);
  const QString text = run().log_text();
  EXPECT_TRUE(text.contains(":\r\nThe engine did not answer in time and was stopped.\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith("Canceled\r\n")) << text.toStdString();
  EXPECT_FALSE(ChildProcesses().contains(silent)) << "the silent engine was killed and reaped";
  // Never stamped, every document is as it was, the silent engine's too.
  for (const auto& [path, pages] : listed) EXPECT_TRUE(et::read_file(path) == original) << path;
}

// The page's destructor tells a running job to stop, so that its wait for the job is short,
// even when nothing ran between the start of the run and the destruction. With every engine
// stopped, a job that heard the stop sends one undo per engine and then none: those in flight
// end at the silence bound. One that did not hear it waits for the stopped engines unbounded,
// and sends the rest once the test lets them go on.
std::atomic<int> undos_written{0};
void CountUndos(const FramedRequest& framed, pid_t) {
  const numerel::RequestWrapper request = framed.Decode();
  if (request.uri() == "/nmv/undo") ++undos_written;
}

TEST_F(RunPage, DestroyingThePageRightAfterARunStartsStopsTheJob) {
  pool->setSilenceBound(std::chrono::seconds(3));
  ListCopies(3 * EnginePool::kEngineCount);
  const std::vector<pid_t> stopped = StopIdleEngines(EnginePool::kEngineCount);
  struct Observing {
    Observing() { SetRequestWriteObserver(&CountUndos); }
    ~Observing() { SetRequestWriteObserver(nullptr); }
  } observing;
  undos_written = 0;
  // A job that was never told to stop waits for its engines without a bound: they go on,
  // late, so that the test ends either way.
  std::promise<void> destroyed;
  std::jthread watchdog([&stopped, done = destroyed.get_future()] {
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return;
    for (const pid_t pid : stopped) ::kill(pid, SIGCONT);
  });
  // Run itself, not a click: no event is taken between the start and the destruction.
  run().Run(kIdUndo);
  ASSERT_TRUE(run().IsBusy());
  frame_.reset();
  destroyed.set_value();
  watchdog.join();
  EXPECT_LE(undos_written, EnginePool::kEngineCount) << "the job was never told to stop";
}

// A label sheet is the page's run as a job is: a page destroyed while the sheet is drawn stops
// the worker and waits for it, so that nothing the worker posts reaches a page that is gone,
// and the unfinished sheet is gone with it.
TEST_F(RunPage, DestroyingThePageDuringALabelSheetStopsItAndWaitsForIt) {
  view().list_page().InsertDocument(QString::fromStdString((docs / "long.pdf").string()), 2000000);
  Choose(kIdLabels);
  ClickRun();
  ASSERT_TRUE(WaitUntil([&] { return run().log_text().startsWith("Creating Labels..."); }));
  ASSERT_FALSE(std::filesystem::is_empty(dir / "tmp")) << "the sheet is being written";
  frame_.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "the worker had ended";
}

// Quick Labels draws its sheet itself and asks no engine anything: with every engine stopped
// (SIGSTOP), a sheet is still written and opened, Cancel ends a long one within the bound with
// nothing opened or left behind, and the window still closes within the bound.
TEST_F(RunPage, QuickLabelsWaitForNoEngine) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::uint64_t> lent;
  for (int i = 0; i < EnginePool::kEngineCount; ++i) lent.push_back(AcquireWithin());
  // Every engine runs again when the test ends, however it ends, so that each can end.
  struct Stopped {
    ~Stopped() {
      for (const pid_t pid : pids) ::kill(pid, SIGCONT);
    }
    std::vector<pid_t> pids;
  } stopped;
  for (const std::uint64_t id : lent) {
    const pid_t pid = EnginePid(id);
    pool->release(id);
    engines.insert(pid);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    stopped.pids.push_back(pid);
  }
  ShowTab(CChildView::kBatesTab);
  const auto ask_for = [](const QString& count) {
    return ModalAnswer<CQuickLabelDlg>([count](CQuickLabelDlg& dialog) {
      QWidget* box = FindControl(&dialog, CQuickLabelDlg::kCountEdit);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(box, count);
      QTest::mouseClick(FindControl(&dialog, 1), Qt::LeftButton);
    });
  };
  QWidget* quick_labels = FindControl(&view().bates_page(), 1077);

  {
    const auto three = ask_for("3");
    QTest::mouseClick(quick_labels, Qt::LeftButton);
    EXPECT_EQ(three.shown(), 1);
  }
  ASSERT_TRUE(WaitUntil([&] { return opened.paths.size() == 1; }));
  EXPECT_TRUE(QpdfAccepts(opened.paths[0]));

  // Cancel as soon as the progress dialog shows, Close once it says the sheet stopped.
  const auto many = ask_for("200000");
  Clock::time_point canceled{}, ended{};
  QString status;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CProgressDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    auto* button = FindControlAs<QAbstractButton>(dialog, CProgressDlg::kCancelId);
    if (canceled == Clock::time_point{}) {
      canceled = Clock::now();
      QTest::mouseClick(button, Qt::LeftButton);
    } else if (ended == Clock::time_point{} && button->isEnabled()) {
      ended = Clock::now();
      status = FindControlAs<QPlainTextEdit>(dialog, CProgressDlg::kStatusId)->toPlainText();
      QTest::mouseClick(button, Qt::LeftButton);
    }
  });
  user.start();
  QTest::mouseClick(quick_labels, Qt::LeftButton);
  user.stop();
  EXPECT_EQ(many.shown(), 1);
  ASSERT_NE(ended, Clock::time_point{}) << "the progress dialog never finished";
  EXPECT_LT(ended - canceled, EnginePool::kSilenceBound);
  EXPECT_EQ(status, "Canceled");
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(opened.paths.size(), 1u);

  const Clock::time_point closing = Clock::now();
  frame_->close();
  ASSERT_TRUE(WaitUntil([&] { return !frame_->isVisible(); }, std::chrono::seconds(60)));
  EXPECT_LT(Clock::now() - closing, EnginePool::kSilenceBound);
}

// A second instance's "/undo" arriving while a run goes neither replaces the list that the
// running job reports to nor is lost: it waits for the run's end, then undoes its file.
TEST_F(RunPage, ACommandLineTaskDuringARunWaitsForItsEnd) {
  ListCopies(200);
  const QString handed_over = QString::fromStdString(Pdf("handed over.pdf", 2).string());
  Choose(kIdUndo);
  ClickRun();
  ASSERT_FALSE(Control(kIdRun)->isEnabled());

  // The listed copies were never saved: the task asks before they go, once the run is over.
  MessageBoxAnswer discard(QMessageBox::No);
  CVORegistry& registry = GetRegistry();
  QueueHandedOverTask(registry, {handed_over, 2, std::nullopt});
  SendAppMessage(&view(), WM_RUN_COMMAND_LINE_TASK);
  EXPECT_EQ(discard.shown(), 0) << "asked while the run was going";
  ASSERT_FALSE(Control(kIdRun)->isEnabled()) << "the first run ended too soon to tell";
  EXPECT_EQ(view().list_page().GetCount(), 200);
  EXPECT_EQ(PeekHandedOverTask(registry).value_or(HandedOverTask{}).file, handed_over);

  ASSERT_TRUE(
      WaitUntil([&] { return view().list_page().GetCount() == 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(view().list_page().GetPath(0), handed_over);
  ASSERT_TRUE(WaitUntil([&] { return run().log_text().contains("handed over.pdf"); },
                        std::chrono::seconds(60)));
  WaitForRunEnd();
  const QString text = run().log_text();
  EXPECT_FALSE(text.contains("d0.pdf")) << "the first run's lines went with its list";
  EXPECT_TRUE(text.contains("was not stamped: left as it was.")) << text.toStdString();
  EXPECT_EQ(PeekHandedOverTask(registry), std::nullopt);
  EXPECT_EQ(discard.shown(), 1);
}

// A task handed over while the backup warning of a Run is open waits too: the run the user is
// confirming keeps its documents and its action, and the task comes once the user has decided.
TEST_F(RunPage, ACommandLineTaskDuringTheChecksWaitsForThem) {
  ListCopies(2);
  const QString handed_over = QString::fromStdString(Pdf("handed over.pdf", 2).string());
  CVORegistry& registry = GetRegistry();
  registry.SetDWORD(QStringLiteral("show_warning"), 1);
  // The listed copies were never saved: the task asks before they go.
  MessageBoxAnswer discard(QMessageBox::No);
  int rows_while_warned = -1;
  ModalAnswer<CModifyWarning> warning([&](CModifyWarning& dialog) {
    if (warning.shown() == 1) {
      QueueHandedOverTask(registry, {handed_over, 2, std::nullopt});
      SendAppMessage(&view(), WM_RUN_COMMAND_LINE_TASK);
      rows_while_warned = view().list_page().GetCount();
    }
    QTest::mouseClick(FindControl(&dialog, CModifyWarning::IDCANCEL), Qt::LeftButton);
  });
  Choose(kIdStampAll);
  ClickRun();
  EXPECT_EQ(rows_while_warned, 2);

  // Cancelled: the task replaces the list and asks for its undo, which warns in turn.
  ASSERT_TRUE(WaitUntil([&] { return warning.shown() == 2; }));
  ASSERT_EQ(view().list_page().GetCount(), 1);
  EXPECT_EQ(view().list_page().GetPath(0), handed_over);
  EXPECT_TRUE(run().ControlAs<QAbstractButton>(kIdUndo)->isChecked());
  EXPECT_EQ(PeekHandedOverTask(registry), std::nullopt);
  EXPECT_EQ(discard.shown(), 1);
}

// The Bates page's two stamp buttons of a command-line stamp reach the Run page through the
// view as its own stamp action.
TEST_F(RunPage, TheBatesPagesStampCommandsRunAStamp) {
  // Stamp and Print hands its document to a print service that prints nothing.
  const std::filesystem::path bin = FakeLp("exit 0\n");
  et::ScopedEnv path{"PATH", bin.string() + ":" + std::getenv("PATH")};
  ShowTab(CChildView::kRenameTab);
  auto* keep = view().rename_page().ControlAs<QAbstractButton>(1055);
  QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(5, keep->height() / 2));
  for (int command : {kIdStampAndSave, kIdStampAndPrint}) {
    view().ClearDocumentList();
    const auto file = Pdf(std::to_string(command) + ".pdf", 1);
    List({{file, 1}});
    PostCommand(frame_.get(), command);
    ASSERT_TRUE(WaitUntil([&] { return !Control(kIdRun)->isEnabled(); })) << command;
    WaitForRunEnd();
    EXPECT_EQ(PageText(file, 1), "Halvikvs.Halvik000001") << command;
  }
}

// "Stamp and Print" of a command-line stamp: once stamped, the document goes to the print
// service, lp on the search path, as its one argument. Without a default printer, or without lp
// at all, the log says so and what to set up; the document is stamped all the same.
TEST_F(RunPage, StampAndPrintHandsTheStampedDocumentToThePrintService) {
  const auto file = Pdf("c.pdf", 1);
  QWidget* stamp_and_print = StampTask(file, 1);
  ASSERT_NE(stamp_and_print, nullptr);

  const std::filesystem::path printed = dir / "printed";
  std::filesystem::create_directories(printed);
  const std::string keep_what_was_given = RecordingLp(printed);
  const std::string no_default = "echo 'lp: Error - No default destination.' >&2\nexit 1\n";
  const QString shown = QString::fromStdString(file.string());
  const struct {
    const char* why;
    std::optional<std::string> lp;  // the stand-in's script; none: no lp at all
    std::string lpstat;             // what lpstat -r says
    QString said;
  } cases[] = {
      {"a printer", keep_what_was_given + "echo 'request id is desk-7 (1 file(s))'\n",
       "echo 'scheduler is running'\n",
       "Sent " + shown + " to the printer: request id is desk-7 (1 file(s))\r\n"},
      {"no default printer", no_default, "echo 'scheduler is running'\n",
       "Could not print " + shown +
           ": no printer is set up as the default (lp: Error - No default destination.).\r\n"
           "Set up a printer and make it the default (in the system's printer settings, or with "
           "lpoptions -d and the printer's name), then print the stamped document.\r\n"},
      // CUPS's lp says the same of a printer set up while its service is stopped.
      {"the print service stopped", no_default, "echo 'scheduler is not running'\n",
       "Could not print " + shown +
           ": the print service is not running (scheduler is not running).\r\n"
           "Start it (in the system's printer settings, or with sudo systemctl start cups), then "
           "print the stamped document.\r\n"},
      {"a printer that refuses", "echo 'lp: Error - The printer is out of paper.' >&2\nexit 1\n",
       "echo 'scheduler is running'\n",
       "Could not print " + shown +
           ":\r\nlp: Error - The printer is out of paper.\r\n"
           "Check the printer and the print service, then print the stamped document.\r\n"},
      {"no print service", std::nullopt, "",
       "Could not print " + shown +
           ": there is no print service on this computer (no program lp on the search path)."
           "\r\nInstall one (on Debian, the packages cups and cups-client), set up a printer, "
           "then print the stamped document.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::filesystem::path bin = c.lp ? FakeLp(*c.lp) : dir / "no-lp";
    std::filesystem::create_directories(bin);
    if (c.lp) FakeLpstat(bin, c.lpstat);
    const QString before = run().log_text();
    {
      et::ScopedEnv path{"PATH", bin.string()};
      QTest::mouseClick(stamp_and_print, Qt::LeftButton);
      ASSERT_TRUE(WaitUntil([&] { return !Control(kIdRun)->isEnabled(); }));
      WaitForRunEnd();
    }
    const QString added = run().log_text().mid(before.size());
    EXPECT_TRUE(added.endsWith(c.said)) << added.toStdString();
    EXPECT_EQ(added.count(shown), 2) << "stamped, then printed or not: " << added.toStdString();
  }
  // What the print service was given: the document as stamped, its pages fitted to the paper
  // (a Letter page on A4 paper loses none of its stamp at the edge).
  EXPECT_EQ(et::read_file(printed / "arguments"), "3\n-o\nfit-to-page\n" + file.string() + "\n");
  EXPECT_EQ(PageText(printed / "copy.pdf", 1), "Halvikvs.Halvik000001");
}

// An image goes to the print service as a PDF of all its stamped frames (the service itself
// prints a TIFF's first frame only), under the document's name, fitted to the paper; the PDF is
// gone once lp has taken it. Each page of the PDF is its stamped frame, pixel for pixel.
class ImagePrint : public RunPage {
 protected:
  void PrintsEveryStampedFrame(const char* name, const std::vector<std::string>& image,
                               unsigned frames) {
    const std::filesystem::path file = docs / name;
    et::make_image(image, file);
    const std::filesystem::path original = dir / (std::string("original-") + name);
    std::filesystem::copy_file(file, original);
    const std::filesystem::path printed = dir / "printed";
    std::filesystem::create_directories(printed);
    const std::filesystem::path bin =
        FakeLp(RecordingLp(printed) + "echo 'request id is desk-8 (1 file(s))'\n");
    {
      et::ScopedEnv path{"PATH", bin.string() + ":" + std::getenv("PATH")};
      QWidget* stamp_and_print = StampTask(file, static_cast<int>(frames));
      ASSERT_NE(stamp_and_print, nullptr);
      QTest::mouseClick(stamp_and_print, Qt::LeftButton);
      ASSERT_TRUE(WaitUntil([&] { return !Control(kIdRun)->isEnabled(); }));
      WaitForRunEnd();
    }
    const QString shown = QString::fromStdString(file.string());
    EXPECT_TRUE(run().log_text().endsWith("Sent " + shown +
                                          " to the printer: request id is desk-8 (1 file(s))\r\n"))
        << run().log_text().toStdString();
    ASSERT_EQ(et::identify_frame_count(file), frames);

    // lp's arguments: the fit, the job's name, then the PDF, which is gone with its folder.
    std::istringstream lines(et::read_file(printed / "arguments"));
    std::vector<std::string> given;
    for (std::string line; std::getline(lines, line);) given.push_back(line);
    ASSERT_EQ(given.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(given.begin(), given.begin() + 5),
              (std::vector<std::string>{"5", "-o", "fit-to-page", "-t", name}));
    const std::filesystem::path handed = given[5];
    EXPECT_EQ(handed.extension(), ".pdf");
    EXPECT_FALSE(std::filesystem::exists(handed.parent_path())) << handed;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));

    // Each page of the PDF (pdfimages) is its stamped frame (Pillow), which the stamp changed.
    const std::filesystem::path pages = printed / "page";
    ASSERT_EQ(et::run_tool("pdfimages", {"-png", (printed / "copy.pdf").string(), pages.string()})
                  .exit_code,
              0);
    const et::ToolRun compared = et::run_tool(
        "/usr/bin/python3",
        {"-c",
         "import sys\n"
         "from PIL import Image, ImageChops, ImageSequence\n"
         "def frames(path):\n"
         "  return [f.convert('L') for f in ImageSequence.Iterator(Image.open(path))]\n"
         "def same(a, b):\n"
         "  return a.size == b.size and ImageChops.difference(a, b).getbbox() is None\n"
         "stamped, original = frames(sys.argv[1]), frames(sys.argv[2])\n"
         "pages = [Image.open(f'{sys.argv[3]}-{i:03d}.png').convert('L')\n"
         "         for i in range(len(stamped))]\n"
         "print(len(stamped), all(same(p, f) for p, f in zip(pages, stamped)),\n"
         "      not any(same(f, o) for f, o in zip(stamped, original)),\n"
         "      not any(same(f, g) for f, g in zip(stamped, stamped[1:])))\n",
         file.string(), original.string(), pages.string()});
    // Three numbers: no two frames alike.
    EXPECT_EQ(compared.output, std::to_string(frames) + " True True True\n");
    const et::ToolRun info = et::run_tool("pdfinfo", {(printed / "copy.pdf").string()});
    EXPECT_NE(info.output.find("Pages:           " + std::to_string(frames) + "\n"),
              std::string::npos)
        << info.output;
  }
};

TEST_F(ImagePrint, AThreeFrameScanPrintsAllThreeStampedFrames) {
  PrintsEveryStampedFrame("scan.tif",
                          {"-size", "400x300", "xc:white", "xc:white", "xc:white", "-monochrome",
                           "-compress", "Group4", "-units", "PixelsPerInch", "-density", "100"},
                          3);
}

TEST_F(ImagePrint, AJpegPrintsAsAPdfOfItsStampedPage) {
  PrintsEveryStampedFrame(
      "photo.jpg", {"-size", "400x300", "xc:white", "-units", "PixelsPerInch", "-density", "100"},
      1);
}

// A scan that tiff2pdf cannot pack (16 bits a sample) is said by its name, with tiff2pdf's
// words and what to do instead; lp is not asked, and nothing is left in the temporary folder.
TEST_F(ImagePrint, AScanWithoutAPdfIsSaidAndNotSent) {
  const std::filesystem::path file = docs / "deep.tif";
  et::make_image({"-size", "400x300", "xc:white", "xc:white", "-colorspace", "Gray", "-depth", "16",
                  "-compress", "LZW"},
                 file);
  const std::filesystem::path printed = dir / "printed";
  std::filesystem::create_directories(printed);
  const std::filesystem::path bin = FakeLp(RecordingLp(printed));
  {
    et::ScopedEnv path{"PATH", bin.string() + ":" + std::getenv("PATH")};
    QWidget* stamp_and_print = StampTask(file, 2);
    ASSERT_NE(stamp_and_print, nullptr);
    QTest::mouseClick(stamp_and_print, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !Control(kIdRun)->isEnabled(); }));
    WaitForRunEnd();
  }
  const QString said = run().log_text();
  EXPECT_TRUE(said.endsWith("Could not print " + QString::fromStdString(file.string()) +
                            ": its pages could not be made into a PDF for the printer:\r\n"
                            "tiff2pdf: No support for deep.tif with 16 bits per sample.\r\n"
                            "tiff2pdf: An error occurred creating output PDF file.\r\n"
                            "Print the stamped document from a program that opens it.\r\n"))
      << said.toStdString();
  EXPECT_FALSE(std::filesystem::exists(printed / "arguments")) << "lp was not asked";
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

// The print service itself: a CUPS scheduler of the test's own (its own folders and socket,
// which CUPS_SERVER names) whose default printer is a PDF printer with A4 paper. It needs
// Debian's cups-daemon, cups-filters and printer-driver-cups-pdf, and root, for whom alone
// CUPS runs that printer's backend; without them the tests are skipped.
class RealPrintService : public ImagePrint {
 protected:
  // Where the PDF printer puts the jobs of a user it does not know, named after their title.
  static constexpr const char* kPrinted = "/var/spool/cups-pdf/ANONYMOUS";

  void SetUp() override {
    ImagePrint::SetUp();
    for (const char* needed :
         {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/cups-pdf",
          "/usr/lib/cups/filter/pdftopdf", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"})
      if (!std::filesystem::exists(needed)) GTEST_SKIP() << needed << " is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "CUPS runs the PDF printer's backend for root only";
    // The filters run as the user lp: the scheduler's folders are open to it.
    // Not under TMPDIR: the test's own folder is closed to other users.
    std::string name = "/tmp/numerel-cups-XXXXXX";
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    cups_ = name;
    std::filesystem::permissions(
        cups_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
    for (const char* folder : {"spool", "tmp", "cache", "state", "log"})
      std::filesystem::create_directories(cups_ / folder);
    std::filesystem::permissions(cups_ / "tmp",
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    et::write_file(cups_ / "cupsd.conf", "Listen " + (cups_ / "cups.sock").string() +
                                             "\nWebInterface No\n<Location />\n  Order "
                                             "allow,deny\n  Allow all\n</Location>\n");
    std::string files;
    for (const auto& [key, folder] : {std::pair{"ServerRoot", ""},
                                      {"RequestRoot", "spool"},
                                      {"TempDir", "tmp"},
                                      {"CacheDir", "cache"},
                                      {"StateDir", "state"},
                                      {"AccessLog", "log/access_log"},
                                      {"ErrorLog", "log/error_log"},
                                      {"PageLog", "log/page_log"}})
      files += std::string(key) + " " + (cups_ / folder).string() + "\n";
    et::write_file(cups_ / "cups-files.conf", files + "User lp\nGroup lp\nSystemGroup root\n");
    server_.emplace("CUPS_SERVER", (cups_ / "cups.sock").string());
    StartScheduler();
    ASSERT_EQ(et::run_tool("lpadmin",
                           {"-p", "pdf", "-v", "cups-pdf:/", "-P",
                            "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd", "-E", "-o", "media=A4"})
                  .exit_code,
              0);
    ASSERT_EQ(et::run_tool("lpadmin", {"-d", "pdf"}).exit_code, 0);
    // Jobs of a user that the PDF printer does not know go to kPrinted (set up as root, above).
    user_.emplace("CUPS_USER", "numerel-test-nobody");
  }
  void TearDown() override {
    scheduler_.reset();
    if (!cups_.empty()) std::filesystem::remove_all(cups_);
    for (const auto& output : outputs_) std::filesystem::remove(output);
    ImagePrint::TearDown();
  }

  void StartScheduler() {
    platform::ChildCommand command{
        "/usr/sbin/cupsd",
        {"-f", "-c", (cups_ / "cupsd.conf").string(), "-s", (cups_ / "cups-files.conf").string()}};
    command.own_process_group = true;
    command.end_with_parent = true;
    auto started = platform::ChildProcess::spawn(command, platform::ChildOutput::DiscardAll);
    ASSERT_TRUE(started) << started.error().text();
    scheduler_.emplace(std::move(*started));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(cups_ / "cups.sock"); },
                          std::chrono::seconds(30)));
    ASSERT_EQ(et::run_tool("lpstat", {"-r"}).output, "scheduler is running\n");
  }
  // Ended and reaped.
  void StopScheduler() { scheduler_.reset(); }

  // Clicks Stamp and Print for a command-line stamp of `file` and waits for the run's end.
  void StampAndPrint(const std::filesystem::path& file, int pages) {
    QWidget* stamp_and_print = StampTask(file, pages);
    ASSERT_NE(stamp_and_print, nullptr);
    QTest::mouseClick(stamp_and_print, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !Control(kIdRun)->isEnabled(); }));
    WaitForRunEnd();
  }

  // The printer's PDF of the job titled `title`, once it has written it whole; empty when none
  // came within a minute.
  std::filesystem::path PrintedPdf(const std::string& title) {
    std::filesystem::path found;
    WaitUntil(
        [&] {
          std::error_code none;
          for (const auto& entry : std::filesystem::directory_iterator(kPrinted, none))
            if (entry.path().filename().string().starts_with(title) &&
                et::run_tool("pdfinfo", {entry.path().string()}).exit_code == 0)
              found = entry.path();
          return !found.empty();
        },
        std::chrono::seconds(60));
    if (!found.empty()) outputs_.push_back(found);
    return found;
  }

  std::filesystem::path cups_;
  std::optional<et::ScopedEnv> server_;
  std::optional<et::ScopedEnv> user_;
  std::optional<platform::ChildProcess> scheduler_;
  std::vector<std::filesystem::path> outputs_;
};

// Every frame of a scan comes out of the printer, each page on its A4 paper.
TEST_F(RealPrintService, AThreeFrameScanComesOutWithAllItsPages) {
  // The printer's output is named after the job, the document's name: one of this test's own.
  const std::string name = "scan-" + dir.path().filename().string() + ".tif";
  const std::filesystem::path file = docs / name;
  et::make_image({"-size", "400x300", "xc:white", "xc:white", "xc:white", "-monochrome",
                  "-compress", "Group4", "-units", "PixelsPerInch", "-density", "100"},
                 file);
  StampAndPrint(file, 3);
  EXPECT_TRUE(run().log_text().contains("Sent " + QString::fromStdString(file.string()) +
                                        " to the printer: request id is pdf-"))
      << run().log_text().toStdString();
  const std::filesystem::path printed = PrintedPdf(name);
  ASSERT_FALSE(printed.empty()) << "the printer wrote nothing: "
                                << et::read_file(cups_ / "log" / "error_log");
  const std::string info = et::run_tool("pdfinfo", {printed.string()}).output;
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
}

// CUPS's lp says "No default destination" while its scheduler is stopped, whatever printer is
// set up: the log says that the service is not running, and how to start it.
TEST_F(RealPrintService, AStoppedServiceIsToldFromAMissingPrinter) {
  StopScheduler();
  const auto file = Pdf("stopped.pdf", 1);
  StampAndPrint(file, 1);
  EXPECT_TRUE(run().log_text().endsWith(
      "Could not print " + QString::fromStdString(file.string()) +
      ": the print service is not running (scheduler is not running).\r\n"
      "Start it (in the system's printer settings, or with sudo systemctl start cups), then "
      "print the stamped document.\r\n"))
      << run().log_text().toStdString();
}

// Cancel while lp does not answer ends it (and what it started) at once, and the run says
// "Canceled" rather than waiting out lp's bound.
TEST_F(RunPage, CancelEndsAPrintServiceThatDoesNotAnswer) {
  const auto file = Pdf("hang.pdf", 1);
  const std::filesystem::path pid_file = dir / "lp.pid";
  const std::filesystem::path bin =
      FakeLp("echo $$ > '" + pid_file.string() + ".new'\nmv '" + pid_file.string() + ".new' '" +
             pid_file.string() + "'\nexec sleep 120\n");
  et::ScopedEnv path{"PATH", bin.string() + ":" + std::getenv("PATH")};
  QWidget* stamp_and_print = StampTask(file, 1);
  ASSERT_NE(stamp_and_print, nullptr);
  QTest::mouseClick(stamp_and_print, Qt::LeftButton);
  ASSERT_TRUE(
      WaitUntil([&] { return std::filesystem::exists(pid_file); }, std::chrono::seconds(30)));
  const pid_t lp = std::stoi(et::read_file(pid_file));
  ASSERT_EQ(::kill(lp, 0), 0);
  const auto canceled = std::chrono::steady_clock::now();
  QTest::mouseClick(Control(kIdCancel), Qt::LeftButton);
  WaitForRunEnd();
  EXPECT_LT(std::chrono::steady_clock::now() - canceled, std::chrono::seconds(5));
  const QString said = run().log_text();
  // The stamp's line may come after "Stopping...": it waits for the reporter's flush.
  EXPECT_TRUE(said.contains("Stopping...\r\n")) << said.toStdString();
  EXPECT_TRUE(said.endsWith("Canceled\r\n")) << said.toStdString();
  EXPECT_FALSE(said.contains("to the printer")) << said.toStdString();
  errno = 0;
  EXPECT_EQ(::kill(lp, 0), -1) << "lp was ended";
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(PageText(file, 1), "Halvikvs.Halvik000001") << "stamped all the same";
}

// A label sheet from the Run page checks its starting number as Quick Labels does: the letters
// that the labels' font cannot write are refused by name, with the same message, and no sheet
// is written.
TEST_F(RunPage, ALabelSheetRefusesTheLettersThatQuickLabelsRefuses) {
  List({{docs / "a.pdf", 2}});
  ShowTab(CChildView::kBatesTab);
  // Letters that the stamp writes (PDFDocEncoding has them) and the labels do not (WinAnsi).
  Type(&view().bates_page(), 1010, QString());
  QWidget* number = view().bates_page().Control(1010);
  for (const char16_t letter : {u'\u0142', u'\u0131', u'\u02d8'})
    numdesk_test::TypeCharacter(number, QChar(letter));
  QTest::keyClicks(number, QStringLiteral("X000001"));
  ASSERT_EQ(view().bates_page().GetNumberText(), QStringLiteral("\u0142\u0131\u02d8X000001"));
  QString quick_labels_said;
  {
    MessageBoxAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(view().bates_page().Control(CBatesPage::kIdQuickLabels), Qt::LeftButton);
    ASSERT_EQ(answer.shown(), 1);
    EXPECT_EQ(answer.title(), "Can't Write");
    quick_labels_said = answer.text();
  }
  EXPECT_TRUE(quick_labels_said.contains(
      " cannot write \u201c\u0142\u201d (U+0142), \u201c\u0131\u201d (U+0131), "
      "\u201c\u02d8\u201d (U+02D8) of the starting number: the label would show"))
      << quick_labels_said.toStdString();

  ShowTab(CChildView::kRunTab);
  Choose(kIdLabels);
  {
    MessageBoxAnswer answer(QMessageBox::Ok);
    ClickRun();
    EXPECT_EQ(answer.shown(), 1);
    EXPECT_EQ(answer.title(), "Can't Write");
    EXPECT_EQ(answer.text(), quick_labels_said);
  }
  EXPECT_TRUE(WaitUntil([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(Control(kIdRun)->isEnabled());
  EXPECT_EQ(run().log_text(), QString());
  EXPECT_TRUE(opened.paths.empty()) << opened.paths[0];

  // The stamp's encoding has these letters: its check lets them pass.
  MessageBoxAnswer answer(QMessageBox::Ok);
  EXPECT_TRUE(view().bates_page().Validate());
  EXPECT_EQ(answer.shown(), 0) << answer.text().toStdString();
}

// Labels need no files, only the list's rows and their page counts: one label per page in
// list order, on the paper chosen, opened when done; a cancelled sheet opens nothing.
TEST_F(RunPage, ALabelSheetOfTheListIsOpenedAndACancelledOneIsNot) {
  List({{docs / "a.pdf", 3}, {docs / "b.pdf", 2}});
  auto* papers = run().ControlAs<QComboBox>(1064);
  Choose(kIdLabels);
  ASSERT_TRUE(papers->isEnabled());
  Choose(kIdStampFirst);
  EXPECT_FALSE(papers->isEnabled()) << "the paper is for label sheets only";
  Choose(kIdLabels);
  papers->setFocus();
  QTest::keyClick(papers, Qt::Key_Down);
  EXPECT_EQ(papers->currentIndex(), 1);
  ClickRun();
  WaitForRunEnd();
  ASSERT_TRUE(WaitUntil([&] { return opened.paths.size() == 1; }));
  const std::filesystem::path sheet = opened.paths[0];
  // Each text on a line of its own.
  EXPECT_EQ(run().log_text(), "Creating Labels...\r\nSaving labels...\r\nOpening " +
                                  QString::fromStdString(sheet.string()) + ".\r\nDone.\r\n");
  EXPECT_TRUE(QpdfAccepts(sheet));
  const std::string labels = et::run_tool("pdftotext", {sheet.string(), "-"}).output;
  for (const char* number : {"000001", "000002", "000003", "000004", "000005"})
    EXPECT_NE(labels.find(number), std::string::npos) << number << " in " << labels;
  EXPECT_EQ(labels.find("000006"), std::string::npos);
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  // Nothing removes the sheet, not even Numerel's end: the user may print it later.
  delete QCoreApplication::instance()->findChild<QObject*>(QStringLiteral("desktop openers"));
  EXPECT_TRUE(QpdfAccepts(sheet));

  run().ClearLog();
  view().list_page().InsertDocument(QString::fromStdString((docs / "long.pdf").string()), 2000);
  ClickRun();
  QTest::mouseClick(Control(kIdCancel), Qt::LeftButton);
  WaitForRunEnd();
  // The thread's own texts come between; each text is a line of its own.
  const std::string text = run().log_text().toStdString();
  EXPECT_TRUE(text.starts_with("Stopping...\r\n")) << text;
  EXPECT_TRUE(text.ends_with("\r\nInterrupted by user.\r\nStopped.\r\n")) << text;
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(opened.paths.size(), 1u);
}

// The Export menu: the log as UTF-8 text, the last stamp run's spreadsheet as it came,
// each in a new temporary file that is opened; the spreadsheet item is grayed while there is
// none, and a failed export says why in the log and opens nothing.
// The child of ARunCutShortIsToldAtTheNextStart: this program with the real window, stamping
// the list it is given until it is killed.
constexpr char kCutShortList[] = "NUMEREL_CUT_SHORT_LIST";  // "pages path" lines
constexpr char kCutShortData[] = "NUMEREL_CUT_SHORT_DATA";  // the parent's data folder

class RunPageChild : public RunPage {};

TEST_F(RunPageChild, DISABLED_StampsItsListUntilKilled) {
  const char* list = std::getenv(kCutShortList);
  const char* data = std::getenv(kCutShortData);
  if (list == nullptr || data == nullptr) GTEST_SKIP() << "started by the cut-short test only";
  ::setenv("XDG_DATA_HOME", data, 1);
  std::vector<std::pair<std::filesystem::path, int>> listed;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t blank = line.find(' ');
    listed.emplace_back(line.substr(blank + 1), std::stoi(line.substr(0, blank)));
  }
  List(listed);
  Choose(kIdStampAll);
  ClickRun();
  // The parent kills this process long before the bound.
  numdesk_test::RunEventLoopFor(std::chrono::seconds(120));
  ADD_FAILURE() << "not killed";
}

// The engine programs among the children of process `pid`.
std::vector<pid_t> EnginesOf(qint64 pid) {
  std::vector<pid_t> engines;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;) {
      std::ifstream name("/proc/" + std::to_string(child) + "/comm");
      std::string comm;
      if (std::getline(name, comm) && comm == "numerengine") engines.push_back(child);
    }
  }
  return engines;
}

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  return after_name != std::string::npos && after_name + 2 < text.size() &&
         text[after_name + 2] != 'Z';
}

// The desktop killed (SIGKILL) in the middle of a stamp run: its engines go on with what they
// hold, and the next start says that the run did not end and shows its log: what it stamped, and
// which documents it had not reported. It says so once.
TEST_F(RunPage, ARunCutShortIsToldAtTheNextStart) {
  const auto small = Pdf("small.pdf", 1);
  std::string list = "1 " + small.string() + "\n";
  std::vector<std::filesystem::path> large;
  for (int i = 0; i < 4; ++i) {
    large.push_back(Pdf("large" + std::to_string(i) + ".pdf", 3000));
    list += "3000 " + large.back().string() + "\n";
  }
  const std::filesystem::path runs = dir / "data" / "TallowmereSoftware" / "Numerel" / "runs";
  // The child's own folders, short enough for its sockets' names, removed whatever it leaves.
  char child_template[] = "/tmp/nrc-XXXXXX";
  ASSERT_NE(::mkdtemp(child_template), nullptr);
  const std::filesystem::path child_dir = child_template;
  const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)>
      remove_child_dir(&child_dir, [](const std::filesystem::path* path) {
        std::error_code ignored;
        std::filesystem::remove_all(*path, ignored);
      });
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kCutShortList, QString::fromStdString(list));
  environment.insert(kCutShortData, QString::fromStdString((dir / "data").string()));
  environment.insert("TMPDIR", QString::fromStdString(child_dir.string()));
  QProcess desktop;
  desktop.setProcessEnvironment(environment);
  desktop.setProcessChannelMode(QProcess::MergedChannels);
  desktop.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=RunPageChild.DISABLED_StampsItsListUntilKilled")});
  ASSERT_TRUE(desktop.waitForStarted());
  // Killed once the run's log on disk says that the first document is stamped.
  const auto journal_text = [&] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runs, error))
      return et::read_file(entry.path());
    return std::string();
  };
  const bool saved = WaitUntil(
      [&] {
        return journal_text().find("\"reported\"") != std::string::npos ||
               desktop.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(saved && desktop.state() == QProcess::Running) << desktop.readAll().toStdString();
  const std::vector<pid_t> engines = EnginesOf(desktop.processId());
  ::kill(static_cast<pid_t>(desktop.processId()), SIGKILL);
  ASSERT_TRUE(desktop.waitForFinished(10000));
  EXPECT_EQ(engines.size(), std::size_t{EnginePool::kEngineCount});
  // Its engines end once their sockets are closed, after the request in hand.
  EXPECT_TRUE(
      WaitUntil([&] { return std::ranges::none_of(engines, Alive); }, std::chrono::seconds(120)));

  ShowTab(CChildView::kAboutTab);
  view().TellCutShortRuns();
  EXPECT_EQ(view().CurrentTab(), CChildView::kRunTab);
  QMessageBox* notice = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
      notice = box;
  ASSERT_NE(notice, nullptr) << "a notice says that the run did not end";
  EXPECT_TRUE(notice->text().startsWith("The last run did not end"))
      << notice->text().toStdString();
  notice->close();

  const QString log = run().log_text();
  const QRegularExpression banner(
      "^The stamp run of 5 documents started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d did not "
      "end: Numerel was closed before it had finished. Its log up to then:\r\n");
  EXPECT_TRUE(banner.match(log).hasMatch()) << log.toStdString();
  const QString small_line = "  " + QString::fromStdString(small.string()) + "\r\n";
  EXPECT_TRUE(log.contains(small_line)) << log.toStdString();
  const qsizetype unreported = log.indexOf("Not reported as done");
  ASSERT_GT(unreported, log.indexOf(small_line)) << log.toStdString();
  EXPECT_FALSE(log.mid(unreported).contains(QString::fromStdString(small.string())));
  EXPECT_TRUE(log.endsWith(QString::fromStdString(large.back().string()) + "\r\n"))
      << log.toStdString();
  EXPECT_TRUE(Control(kIdExport)->isEnabled());

  // Told once: the next start finds nothing, and the run's file is gone.
  EXPECT_TRUE(TakeCutShortRuns().empty());
  EXPECT_TRUE(std::filesystem::is_empty(runs));
}

// A document of many pages is named in the log when its stamp starts, and the bar shows that it
// is being worked on, with the time spent, until it is stamped; a short one is not named.
TEST_F(RunPage, ALongDocumentIsNamedAndTheBarIsBusyWithTheTimeSpentUntilItEnds) {
  constexpr int kLong = RunJob::kLongDocumentPages;
  const auto short_pdf = Pdf("short.pdf", 1);
  const auto long_pdf = Pdf("long.pdf", kLong);
  List({{short_pdf, 1}, {long_pdf, kLong}});
  // Every engine stopped: the stamps stay in hand until the test lets the engines go on.
  const std::vector<pid_t> stopped = StopIdleEngines(EnginePool::kEngineCount);
  Choose(kIdStampAll);
  ClickRun();
  QProgressBar* bar = Bar();
  const QString on_bar = QStringLiteral("Stamping long.pdf (%1 pages): ").arg(kLong);
  ASSERT_TRUE(WaitUntil([&] { return bar->maximum() == 0 && bar->text().startsWith(on_bar); }))
      << bar->text().toStdString();
  EXPECT_TRUE(bar->isTextVisible());
  EXPECT_TRUE(WaitUntil([&] { return bar->text() == on_bar + "2 s"; }, std::chrono::seconds(5)))
      << bar->text().toStdString();
  const QString log = run().log_text();
  EXPECT_EQ(log, QStringLiteral("Stamping %1 (%2 pages)...\r\n")
                     .arg(QString::fromStdString(long_pdf.string()))
                     .arg(kLong))
      << log.toStdString();
  for (const pid_t pid : stopped) EXPECT_EQ(::kill(pid, SIGCONT), 0);
  WaitForRunEnd();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_FALSE(bar->text().contains("Stamping")) << bar->text().toStdString();
  EXPECT_TRUE(run().log_text().endsWith(QStringLiteral("000002-%1  %2\r\n")
                                            .arg(kLong + 1, 6, 10, QChar(u'0'))
                                            .arg(QString::fromStdString(long_pdf.string()))))
      << run().log_text().toStdString();
}

// The spreadsheet is of the run the log shows last: after an undo, the undo's rows and its
// errors, not the stamp run's rows again; after a run that wrote none, nothing to export.
TEST_F(RunPage, TheSpreadsheetAfterAnUndoHoldsTheUndosRowsAndErrors) {
  const auto stamped = Pdf("stamped.pdf", 2);
  const auto plain = Pdf("plain, never stamped.pdf", 1);
  List({{stamped, 2}});
  Choose(kIdStampAll);
  ClickRun();
  WaitForRunEnd();
  const std::string stamp_csv = run().csv_text();
  ASSERT_NE(stamp_csv.find("000001,000002,"), std::string::npos) << stamp_csv;

  view().ClearDocumentList();
  List({{stamped, 2}, {plain, 1}});
  Choose(kIdUndo);
  ClickRun();
  WaitForRunEnd();
  ChooseExport(1);
  ASSERT_TRUE(WaitUntil([&] { return opened.paths.size() == 1; }));
  const std::string exported = et::read_file(opened.paths[0]);
  EXPECT_EQ(CsvRowsAsRead(exported, dir / "undo.csv"),
            "Bates|Number|File|New Name (if renamed) |Error (if any)\n"
            "||" +
                stamped.string() +
                "||\n"
                "||" +
                plain.string() + "||The file has no stamp to undo.\n")
      << exported;

  // A stopped run's spreadsheet holds only the rows it wrote, none of the run before.
  view().ClearDocumentList();
  ListCopies(40);
  Choose(kIdUndo);
  ClickRun();
  QTest::mouseClick(Control(kIdCancel), Qt::LeftButton);
  WaitForRunEnd();
  ASSERT_TRUE(run().log_text().endsWith("Canceled\r\n")) << run().log_text().toStdString();
  EXPECT_EQ(run().csv_text().find(plain.string()), std::string::npos) << run().csv_text();
}

TEST_F(RunPage, TheExportMenuWritesTheLogAndTheSpreadsheetAndOpensThem) {
  const auto file = Pdf("\u00e4, b.pdf", 1);
  List({{file, 1}});
  Choose(kIdUndo);
  ClickRun();
  WaitForRunEnd();
  ASSERT_TRUE(Control(kIdExport)->isEnabled());
  QMenu* menu = OpenExportMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Export to text file");
  EXPECT_EQ(menu->actions()[1]->text(), "Export to spreadsheet");
  EXPECT_TRUE(menu->actions()[1]->isEnabled()) << "the undo's row for the unstamped file";
  QTest::keyClick(menu, Qt::Key_Escape);

  SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kRunTab);
  Choose(kIdStampAll);
  ClickRun();
  WaitForRunEnd();
  const std::string csv = run().csv_text();
  ASSERT_NE(csv.find(file.string()), std::string::npos) << csv;

  // Two text exports: the second holds the first one's "Exported" line.
  std::vector<std::filesystem::path> texts;
  for (int i = 0; i < 2; ++i) {
    const QString before = run().log_text();
    ChooseExport(0);
    ASSERT_TRUE(WaitUntil([&] { return opened.paths.size() == texts.size() + 1; }));
    texts.push_back(opened.paths.back());
    // Read as a text editor reads it, and as the tool that tells it what it is sees it.
    const auto utf8 =
        et::run_tool("python3", {"-c",
                                 "import sys; sys.stdout.write(open(sys.argv[1], encoding='utf-8', "
                                 "errors='strict', newline='').read())",
                                 texts.back().string()});
    EXPECT_EQ(utf8.exit_code, 0) << utf8.output;
    EXPECT_EQ(utf8.output, before.toStdString());
    EXPECT_EQ(et::run_tool("file", {"-b", "--mime-encoding", texts.back().string()}).output,
              "utf-8\n");
    EXPECT_EQ(run().log_text(),
              before + "Exported " + QString::fromStdString(texts.back().string()) + "\r\n");
  }
  EXPECT_NE(texts[0], texts[1]);
  EXPECT_TRUE(texts[0].filename().string().starts_with("NumerelRunLog_"));
  EXPECT_EQ(texts[0].extension(), ".txt");

  ChooseExport(1);
  ASSERT_TRUE(WaitUntil([&] { return opened.paths.size() == 3; }));
  EXPECT_EQ(opened.paths[2].extension(), ".csv");
  EXPECT_EQ(et::read_file(opened.paths[2]), csv);

  {
    et::ScopedEnv gone{"TMPDIR", (dir / "gone").string()};
    const QString before = run().log_text();
    ChooseExport(0);
    const QString added = run().log_text().mid(before.size());
    EXPECT_TRUE(added.startsWith("Error while processing ")) << added.toStdString();
    EXPECT_TRUE(added.endsWith(":\r\n  No such file or directory.\r\n")) << added.toStdString();
    numdesk_test::ExpectUserWords(added);
    numdesk_test::RunEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(opened.paths.size(), 3u);
  }

  // Numerel's end takes the desktop's openers with it; the files they opened stay, since a
  // viewer may still show them.
  delete QCoreApplication::instance()->findChild<QObject*>(QStringLiteral("desktop openers"));
  for (const std::filesystem::path& exported : opened.paths)
    EXPECT_TRUE(std::filesystem::exists(exported)) << exported;
}

}  // namespace
}  // namespace numdesk::testing
