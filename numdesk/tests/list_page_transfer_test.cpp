// Documents in and out of the list page: drag events delivered to the page's window as the
// platform delivers them, a drag started from the list, the clipboard through the main
// window's edit commands, and saved lists, with real engines counting the pages.
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>

#include "checker/expand_folders.hpp"
#include "checker_fixture.hpp"
#include "controls/list_control_with_tip.hpp"
#include "pages/list_page.hpp"
#include "progress/progress_reporter.hpp"
#include "recording_window.hpp"
#include "settings/local_path.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "transfer/document_mime_data.hpp"
#include "transfer/uri_list_paths.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

class ListPageDropTest : public CheckerTest {
 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    if (with_engines_) page.SetEnginePool(*pool);
    page.resize(600, 420);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  CListControlWithTip* List() { return FindControlAs<CListControlWithTip>(&page, 1002); }
  // The middle of `row` in the page's coordinates.
  QPoint RowPoint(int row) {
    const QRect cell = List()->visualRect(List()->model()->index(row, 0));
    return List()->viewport()->mapTo(&page, cell.center());
  }
  QPoint BelowTheRows() { return List()->mapTo(&page, QPoint(20, List()->height() - 5)); }

  // Drag events reach the page's window, which hands them to the widget that takes drops.
  void Send(QEvent& event) { QCoreApplication::sendEvent(page.windowHandle(), &event); }
  // Moves the drag to `at`; whether a drop there would be taken.
  bool DragOver(const QMimeData& offered, QPoint at) {
    if (!dragging_) {
      QDragEnterEvent enter(at, Qt::CopyAction, &offered, Qt::LeftButton, Qt::NoModifier);
      Send(enter);
      dragging_ = true;
    }
    QDragMoveEvent move(at, Qt::CopyAction, &offered, Qt::LeftButton, Qt::NoModifier);
    Send(move);
    return move.isAccepted();
  }
  void Leave() {
    QDragLeaveEvent leave;
    Send(leave);
    dragging_ = false;
  }
  // Drags `offered` to `at` and drops it there; whether the drop was taken.
  bool Drop(const QMimeData& offered, QPoint at) {
    DragOver(offered, at);
    QDropEvent drop(at, Qt::CopyAction, &offered, Qt::LeftButton, Qt::NoModifier);
    AsUser([&] { Send(drop); });
    dragging_ = false;
    return drop.isAccepted();
  }
  bool Drop(const QStringList& paths, QPoint at) { return Drop(*DocumentMimeData(paths), at); }

  QStringList Rows() const {
    QStringList rows;
    for (int row = 0; row < page.GetCount(); ++row)
      rows.push_back(page.GetPath(row) + " " + page.GetPagesText(row));
    return rows;
  }
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (const QModelIndex& index : List()->selectionModel()->selectedRows())
      rows.push_back(index.row());
    std::ranges::sort(rows);
    return rows;
  }
  int HighlightedRow() {
    for (int row = 0; row < page.GetCount(); ++row)
      if (List()->model()->index(row, 0).data(Qt::BackgroundRole).isValid()) return row;
    return -1;
  }

  CListPage page;
  // False: the page uses the process's own engines, found as the application finds them.
  bool with_engines_ = true;

 private:
  bool dragging_ = false;
};

// Without an engine program to be found, a drop says so and adds nothing, and an empty saved
// list still loads.
const QString kNoEngineFound =
    QStringLiteral("Numerel cannot start its engine: there is no program numerengine in ");

class ListPageWithoutEnginesTest : public ListPageDropTest {
 protected:
  ListPageWithoutEnginesTest() { with_engines_ = false; }
  et::ScopedEnv no_engine_{"NUMERENGINE_EXE", std::nullopt};
};

TEST_F(ListPageWithoutEnginesTest, ADropSaysNoEngineIsFoundAndAnEmptyListLoads) {
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "a.pdf");
  MessageBoxAnswer answer(QMessageBox::Ok);
  Drop(QStringList{PathOf(dir / "a.pdf")}, BelowTheRows());
  EXPECT_EQ(answer.shown(), 1);
  EXPECT_TRUE(answer.text().startsWith(kNoEngineFound)) << answer.text().toStdString();
  EXPECT_EQ(page.GetCount(), 0);

  page.InsertDocument("/old/row.pdf", 1);
  page.LoadJson(json::array());
  EXPECT_EQ(page.GetCount(), 0);
}

TEST_F(ListPageWithoutEnginesTest, ALoadedListStaysListedWithoutCountsAndSaysWhy) {
  const json stored{"/case/a.pdf", "/case/b.pdf"};
  page.LoadJson(stored);
  ASSERT_EQ(page.GetCount(), 2);
  EXPECT_EQ(page.GetPath(1), "/case/b.pdf");
  EXPECT_EQ(page.GetPagesText(1), "");
  json saved;
  page.SaveJson(saved);
  EXPECT_EQ(saved, stored);
  EXPECT_TRUE(page.TakeCountFailure().startsWith(kNoEngineFound));
  EXPECT_EQ(page.TakeCountFailure(), "");
}

// An engine program that cannot be run: no document is at fault, so nothing is asked per
// document; a loaded list stays listed without counts and a drop says once why.
class ListPageWithUnrunnableEngineTest : public ListPageDropTest {
 protected:
  ListPageWithUnrunnableEngineTest() { with_engines_ = false; }
  void SetUp() override {
    ListPageDropTest::SetUp();
    et::write_file(program_, "#!/bin/sh\n");
    fs::permissions(program_, fs::perms::owner_read | fs::perms::owner_write);
    unrunnable_ = std::make_unique<EnginePool>(program_, 2);
    page.SetEnginePool(*unrunnable_);
  }
  // The text says what cannot start and why, without the socket's name or an error number.
  void ExpectSaysTheEnginesCannotStart(const QString& text) {
    EXPECT_TRUE(text.startsWith("The engines cannot start, so no pages can be counted.\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(program_.string()) + ": Permission denied"))
        << text.toStdString();
    for (const char* internal : {"os error", "pipe\\", "connect-to-server"})
      EXPECT_FALSE(text.contains(internal)) << text.toStdString();
  }

  const fs::path program_ = dir / "numerengine";
  std::unique_ptr<EnginePool> unrunnable_;
};

TEST_F(ListPageWithUnrunnableEngineTest, ALoadedListStaysListedAndADropSaysWhyOnce) {
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "a.pdf");
  et::qpdf_rewrite(et::simple_pdf(3), {}, dir / "b.pdf");
  const json stored{PathOf(dir / "a.pdf").toStdString(), PathOf(dir / "b.pdf").toStdString()};
  AsUser([&] { page.LoadJson(stored); }, Answer::kEnter);
  EXPECT_EQ(questions, QStringList());
  ASSERT_EQ(page.GetCount(), 2);
  EXPECT_EQ(page.GetPagesText(0), "");
  EXPECT_EQ(page.GetTotalPages(), 0);
  json saved;
  page.SaveJson(saved);
  EXPECT_EQ(saved, stored);
  ExpectSaysTheEnginesCannotStart(page.TakeCountFailure());

  MessageBoxAnswer answer(QMessageBox::Ok);
  et::qpdf_rewrite(et::simple_pdf(1), {}, dir / "c.pdf");
  Drop(QStringList{PathOf(dir / "c.pdf"), PathOf(dir / "a.pdf")}, BelowTheRows());
  EXPECT_EQ(questions, QStringList());
  EXPECT_EQ(answer.shown(), 1);
  ExpectSaysTheEnginesCannotStart(answer.text());
  EXPECT_EQ(page.GetCount(), 2);
}

TEST_F(ListPageDropTest, DroppedDocumentsAreCountedAndDroppedRowsMoveWithTheirCounts) {
  fs::create_directory(dir / "d");
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "d" / "a.pdf");
  et::make_image({"-size", "20x20", "xc:red", "xc:green", "xc:blue"}, dir / "d" / "b.tif");
  // A name that is no UTF-8 arrives as its bytes and stays them.
  const fs::path odd = dir / "caf\xE9.pdf";
  et::qpdf_rewrite(et::simple_pdf(5), {}, odd);
  ASSERT_TRUE(Drop({PathOf(odd)}, BelowTheRows()));
  ASSERT_TRUE(Drop({PathOf(dir / "d")}, BelowTheRows()));  // below the rows: appended
  const QString a = PathOf(dir / "d" / "a.pdf"), b = PathOf(dir / "d" / "b.tif"), c = PathOf(odd);
  EXPECT_EQ(LocalPath(c), odd);
  ASSERT_EQ(page.GetCount(), 3);
  EXPECT_EQ(Rows()[0], c + " " + QString::number(*et::qpdf_page_count(odd)));
  // The folder's files in the order the file system lists them.
  for (const QString& row : Rows().mid(1))
    EXPECT_TRUE(row == a + " 2" || row == b + " 3") << row.toStdString();
  EXPECT_TRUE(dialog_seen);

  // The odd name dropped onto the last row: a move with its listed count, no engine, no dialog.
  dialog_seen = false;
  const QStringList before = Rows();
  ASSERT_TRUE(Drop({c}, RowPoint(2)));
  EXPECT_FALSE(dialog_seen);
  EXPECT_EQ(Rows(), (QStringList{before[1], before[0], before[2]}));
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});

  // Data that offers no documents is refused.
  QMimeData text;
  text.setText(a);
  EXPECT_FALSE(DragOver(text, RowPoint(0)));
  Leave();
}

TEST_F(ListPageDropTest, ListedDocumentsDroppedOnARowGoBeforeItAndLeaveTheirOldPlace) {
  // None of these files exists: an engine asked about them would raise a question.
  for (const char* name : {"/a/d.pdf", "/a/c.pdf", "/a/b.pdf"}) page.InsertDocument(name, 1);
  page.InsertDocument("/a/x.pdf", 3);
  page.InsertDocument("/a/X.PDF", 4);  // another document: names are case-sensitive
  ASSERT_TRUE(Drop({"/a/x.pdf"}, RowPoint(3)));
  EXPECT_EQ(Rows(),
            (QStringList{"/a/X.PDF 4", "/a/b.pdf 1", "/a/x.pdf 3", "/a/c.pdf 1", "/a/d.pdf 1"}));
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  EXPECT_FALSE(dialog_seen);
  EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ListPageDropTest, ADocumentListedUnderAnotherNameMovesAndKeepsItsListedName) {
  const fs::path listed = dir / "a.pdf";
  et::qpdf_rewrite(et::simple_pdf(2), {}, listed);
  fs::create_hard_link(listed, dir / "hard.pdf");
  fs::create_symlink(listed, dir / "soft.pdf");
  page.InsertDocument("/a/z.pdf", 1);
  page.InsertDocument("/a/y.pdf", 1);
  page.InsertDocument(PathOf(listed), 2);
  // Both other names dropped onto the last row: one row, where they went, named as it was.
  ASSERT_TRUE(Drop({PathOf(dir / "soft.pdf"), PathOf(dir / "hard.pdf")}, RowPoint(2)));
  EXPECT_EQ(Rows(), (QStringList{"/a/y.pdf 1", PathOf(listed) + " 2", "/a/z.pdf 1"}));
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ListPageDropTest, RowsDraggedFromTheListMoveToTheDropRow) {
  for (const char* name : {"/a/4.pdf", "/a/3.pdf", "/a/2.pdf", "/a/1.pdf", "/a/0.pdf"})
    page.InsertDocument(name, 2);
  List()->selectionModel()->select(
      QItemSelection(List()->model()->index(0, 0), List()->model()->index(1, 2)),
      QItemSelectionModel::ClearAndSelect);

  // The user drags the selection. The drag that starts (and ends at once offscreen) carries
  // the rows as documents, to be copied only; what it carried is kept before it goes.
  struct DragWatch : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::ChildAdded)
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
      if (event->type() == QEvent::DeferredDelete) Keep(qobject_cast<QDrag*>(watched));
      return false;
    }
    void Keep(const QDrag* drag) {
      if (drag == nullptr || drag->mimeData() == nullptr) return;
      data = std::make_unique<QMimeData>();
      data->setData(kUriListMimeType, drag->mimeData()->data(kUriListMimeType));
      actions = drag->supportedActions();
    }
    std::unique_ptr<QMimeData> data;
    Qt::DropActions actions;
  } watch;
  List()->installEventFilter(&watch);
  const QPoint start = List()->visualRect(List()->model()->index(0, 0)).center();
  QTest::mousePress(List()->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(List()->viewport(), start + QPoint(0, 5));
  QTest::mouseMove(List()->viewport(), start + QPoint(0, 30));
  QTest::mouseRelease(List()->viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 30));
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(20));
  List()->removeEventFilter(&watch);
  ASSERT_NE(watch.data, nullptr) << "no drag started";
  EXPECT_EQ(watch.actions, Qt::CopyAction);
  EXPECT_EQ(watch.data->urls(),
            (QList<QUrl>{QUrl::fromLocalFile("/a/0.pdf"), QUrl::fromLocalFile("/a/1.pdf")}));

  // Dropped on row 4: the two rows before it leave, so the rows land at 2 and 3.
  ASSERT_TRUE(Drop(*watch.data, RowPoint(4)));
  EXPECT_EQ(Rows(),
            (QStringList{"/a/2.pdf 2", "/a/3.pdf 2", "/a/0.pdf 2", "/a/1.pdf 2", "/a/4.pdf 2"}));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3}));
  EXPECT_FALSE(dialog_seen);
}

TEST_F(ListPageDropTest, TheDropRowIsHighlightedAndAboveTheListItScrollsAndRefuses) {
  for (int i = 59; i >= 0; --i) page.InsertDocument(QStringLiteral("/a/%1.pdf").arg(i), 1);
  const std::unique_ptr<QMimeData> offered = DocumentMimeData({"/a/0.pdf"});

  ASSERT_TRUE(DragOver(*offered, RowPoint(1)));
  EXPECT_EQ(HighlightedRow(), 1);
  ASSERT_TRUE(DragOver(*offered, RowPoint(2)));
  EXPECT_EQ(HighlightedRow(), 2);
  Leave();
  EXPECT_EQ(HighlightedRow(), -1);

  // Beside the list: nothing.
  QScrollBar* bar = List()->verticalScrollBar();
  bar->setValue(bar->maximum());
  const int bottom = bar->value();
  ASSERT_GT(bottom, 100);
  const QPoint list_top_left = List()->mapTo(&page, QPoint(0, 0));
  EXPECT_FALSE(DragOver(*offered, list_top_left + QPoint(-3, 40)));
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(250));
  EXPECT_EQ(bar->value(), bottom);
  Leave();

  // Six pixels above the list: it scrolls up by six pixels every 100 ms.
  EXPECT_FALSE(DragOver(*offered, list_top_left + QPoint(40, -6)));
  EXPECT_EQ(HighlightedRow(), -1);
  ASSERT_TRUE(numdesk_test::WaitUntil([&] { return bar->value() <= bottom - 12; }));
  EXPECT_EQ((bottom - bar->value()) % 6, 0) << bottom - bar->value();
  // A drop there is refused, and the scrolling stops.
  EXPECT_FALSE(Drop(*offered, list_top_left + QPoint(40, -6)));
  const int stopped = bar->value();
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(250));
  EXPECT_EQ(bar->value(), stopped);
  EXPECT_EQ(page.GetCount(), 60);
}

TEST_F(ListPageDropTest, AFolderIsSearchedOnceEvenThroughALinkLoop) {
  const fs::path root = dir / "drop";
  fs::create_directories(root / "sub");
  et::qpdf_rewrite(et::simple_pdf(1), {}, root / "a.PDF");
  et::write_file(root / "b.txt", "text");
  et::make_image({"-size", "20x20", "xc:white"}, root / "sub" / "c.tif");
  fs::create_directory_symlink("..", root / "sub" / "loop");
  numdesk_test::RecordingWindow window;
  QStringList files;
  {
    ProgressReporter reporter(&window, ProgressReporter::Mode::kAppend);
    ExpandFolders(reporter, {PathOf(root)}, files);
    reporter.Flush();
  }
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(files, (QStringList{PathOf(root / "a.PDF"), PathOf(root / "sub" / "c.tif")}));
  EXPECT_EQ(window.Log(),
            "Searching " + PathOf(root) + "\r\nSearching " + PathOf(root / "sub") + "\r\n");
}

// A folder's documents, and its sub-folders, come sorted as a case-insensitive file system
// lists them: upper case compared, so "_" (after "Z") follows every letter and "é" (upper
// case U+00C9) follows "z".
TEST_F(ListPageDropTest, AFolderIsListedInNameOrderWithoutRegardToCase) {
  const fs::path root = dir / "drop";
  for (const char* folder : {"sub_b", "Sub_A"}) fs::create_directories(root / folder);
  for (const char* name : {"b.pdf", "_c.pdf", "A1.PDF", "a.pdf", "z.jpg", "\xC3\xA9.tif", "B10.pdf",
                           "b2.pdf", "Sub_A/y.pdf", "sub_b/x.pdf"})
    et::write_file(root / name, "x");
  numdesk_test::RecordingWindow window;
  QStringList files;
  {
    ProgressReporter reporter(&window, ProgressReporter::Mode::kAppend);
    ExpandFolders(reporter, {PathOf(root)}, files);
  }
  QStringList names;
  for (const QString& file : files) names.push_back(file.mid(PathOf(root).size() + 1));
  EXPECT_EQ(names.join(u'|').toStdString(),
            "a.pdf|A1.PDF|b.pdf|B10.pdf|b2.pdf|z.jpg|_c.pdf|\xC3\xA9.tif|Sub_A/y.pdf|sub_b/x.pdf");
}

TEST_F(ListPageDropTest, ASavedListIsPlainJsonAndIsCountedAnewWhenLoaded) {
  const fs::path odd = dir / "caf\xE9.pdf";
  et::qpdf_rewrite(et::simple_pdf(3), {}, odd);
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "a.pdf");
  // Counts as entered by hand; the loaded list counts the files themselves.
  page.InsertDocument(PathOf(dir / "a.pdf"), 9);
  page.InsertDocument(PathOf(odd), 9);
  json saved;
  page.SaveJson(saved);
  et::write_file(dir / "list.json", json{{"List", saved}}.dump());
  const et::ToolRun python = et::run_tool(
      "python3", {"-c", "import json,sys; print(json.dumps(json.load(open(sys.argv[1]))['List']))",
                  (dir / "list.json").string()});
  ASSERT_EQ(python.exit_code, 0) << python.output;
  // The odd byte is kept as U+0000 and its two hex digits, so the file stays UTF-8.
  EXPECT_EQ(json::parse(python.output), (json{dir.path().string() + std::string("/caf\0e9.pdf", 11),
                                              (dir / "a.pdf").string()}));

  CListPage loaded;
  loaded.SetEnginePool(*pool);
  loaded.InsertDocument("/old/row.pdf", 1);
  AsUser([&] { loaded.LoadJson(json::parse(et::read_file(dir / "list.json"))["List"]); });
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_EQ(LocalPath(loaded.GetPath(0)), odd);
  EXPECT_EQ(loaded.GetPagesText(0), QString::number(*et::qpdf_page_count(odd)));
  EXPECT_EQ(loaded.GetPagesText(1), "2");
  EXPECT_TRUE(dialog_seen);

  // An object's values and a lone string load too; an element that is no string loads none
  // and leaves the rows as they were.
  const std::string a = (dir / "a.pdf").string();
  AsUser([&] { loaded.LoadJson(json{{"first", a}}); });
  EXPECT_EQ(loaded.GetCount(), 1);
  AsUser([&] { loaded.LoadJson(json(a)); });
  EXPECT_EQ(loaded.GetCount(), 1);
  try {
    loaded.LoadJson(json{a, 5});
    ADD_FAILURE() << "no type error";
  } catch (const json::type_error& error) {
    EXPECT_NE(std::string(error.what()).find("type must be string, but is number"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(loaded.GetPath(0), PathOf(a));
}

// A list whose counting is cancelled is the user's list all the same: its documents stay
// listed, without counts, and are saved as they came.
TEST_F(ListPageDropTest, ALoadedListWhoseCountIsCancelledStaysListed) {
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "a.pdf");
  et::write_file(dir / "broken.pdf", "no PDF at all");
  const json stored{(dir / "a.pdf").string(), (dir / "broken.pdf").string()};
  AsUser([&] { page.LoadJson(stored); }, Answer::kCancel);
  ASSERT_FALSE(questions.isEmpty()) << "the broken file was asked about";
  ASSERT_EQ(page.GetCount(), 2);
  EXPECT_EQ(page.GetPagesText(0), "");
  json saved;
  page.SaveJson(saved);
  EXPECT_EQ(saved, stored);
}

// The main window's edit commands reach the list while the Documents page is shown.
class ListPageEditTest : public CheckerTest {
 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    ForgetShellValues();
    frame = std::make_unique<CMainFrame>(version, nullptr);
    frame->view().list_page().SetEnginePool(*pool);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kDocumentsTab);
  }
  void TearDown() override {
    frame.reset();
    CheckerTest::TearDown();
  }
  CListPage& Page() { return frame->view().list_page(); }
  CListControlWithTip* List() { return FindControlAs<CListControlWithTip>(&Page(), 1002); }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    List()->setFocus();
    AsUser([&] { QTest::keyClick(List(), key, modifiers); });
  }
  bool Enabled(int id) { return frame->view().IsCommandEnabled(id); }

  VersionInfo version;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(ListPageEditTest, CopyCutPasteAndSelectAllWorkOnTheRows) {
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "a.pdf");
  et::qpdf_rewrite(et::simple_pdf(3), {}, dir / "b.pdf");
  const QString a = PathOf(dir / "a.pdf"), b = PathOf(dir / "b.pdf");
  Page().InsertDocument(b, 3);
  Page().InsertDocument(a, 2);
  QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
  EXPECT_FALSE(Enabled(ID_EDIT_COPY));
  EXPECT_FALSE(Enabled(ID_EDIT_CUT));
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
  EXPECT_TRUE(Enabled(ID_EDIT_SELECT_ALL));

  Press(Qt::Key_A);
  EXPECT_EQ(List()->selectionModel()->selectedRows().size(), 2);
  Press(Qt::Key_C);
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(),
            (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
  EXPECT_TRUE(Enabled(ID_EDIT_PASTE));

  List()->selectionModel()->select(List()->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Press(Qt::Key_X);
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(a)});
  ASSERT_EQ(Page().GetCount(), 1);
  EXPECT_EQ(Page().GetPath(0), b);

  // With no row selected and no current row, the pasted document is counted and appended.
  List()->selectionModel()->clear();
  EXPECT_FALSE(Enabled(ID_EDIT_COPY));
  Press(Qt::Key_V);
  EXPECT_TRUE(dialog_seen);
  EXPECT_EQ(Page().GetCount(), 2);
  EXPECT_EQ(Page().GetPath(1), a);
  EXPECT_EQ(Page().GetPagesText(1), "2");

  // Showing the page again focuses the list, which makes its first row current without
  // selecting it: a paste still appends.
  List()->selectionModel()->clear();
  SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kAboutTab);
  SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kDocumentsTab);
  QApplication::processEvents();
  Press(Qt::Key_V);
  ASSERT_EQ(Page().GetCount(), 2);
  EXPECT_EQ(Page().GetPath(0), b);
  EXPECT_EQ(Page().GetPath(1), a);

  // Elsewhere the list takes no edit command.
  SendAppMessage(&frame->view(), WM_VIEW_SELECT_TAB, CChildView::kAboutTab);
  EXPECT_FALSE(Enabled(ID_EDIT_SELECT_ALL));
}

}  // namespace
}  // namespace numdesk::testing
