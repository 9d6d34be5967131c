// The main window and its wizard view, driven as a user drives them: keys, menu items, the
// pages' own commands and the messages other threads send.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "numerel_test/temp_dir.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pages/run_page.hpp"
#include "pages/welcome_page.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

using testing::ForgetShellValues;
using testing::MessageBoxAnswer;
using testing::RecordingStateFiles;
using testing::WaitFor;

// Drives a real main window whose state files are replaced by RecordingStateFiles. record_ is
// shared with them: tests read its loads and writes and set its text and unreadable paths.
class WizardView : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetShellValues();
    // The settings path the recording files report, inside the test's own folder, so settings
    // loads can be told apart from list loads.
    record_->settings_path = Path("Numerel4.settings");
  }

  void Open() {
    // The callback counts how often the frame stops the listener; the close test expects exactly
    // one stop.
    frame_ = std::make_unique<CMainFrame>(version_, [this] { ++listener_stops_; });
    // The recording files are set before the window shows, so every load and write is recorded in
    // record_.
    view().SetStateFiles(std::make_unique<RecordingStateFiles>(record_));
    frame_->show();
    frame_->activateWindow();
    // Key clicks go to the focused widget, so the window must be active before tests press keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  }

  // Closes as the close box does and waits for the whole sequence.
  void Close() {
    frame_->close();
    ASSERT_TRUE(WaitFor([&] { return !frame_->isVisible(); }));
  }

  CChildView& view() const { return frame_->view(); }
  QString Path(const QString& name) const {
    return QString::fromStdString((folder_.path() / name.toStdString()).string());
  }
  QString TabText(int index) const { return view().findChild<QTabWidget*>()->tabText(index); }
  // Shift+Ctrl+Tab arrives as Backtab with both modifiers, so that is what is sent. The keys go to
  // whatever has focus, as a user's would.
  void PressCtrlTab(bool shift) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, shift ? Qt::Key_Backtab : Qt::Key_Tab,
                    shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
  }
  // A path the recording state files can "open": the file exists.
  QString ListFile(const QString& name) {
    const QString path = Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
  }
  // The menu that the frame adds its list commands to, and the recent list with them.
  QMenu* FileMenu() const {
    // The parent of the New action is taken as the File menu.
    auto* menu = qobject_cast<QMenu*>(frame_->Action(kIdListNew)->parent());
    EXPECT_NE(menu, nullptr);
    return menu;
  }
  // Recent entries are the actions whose text is "&" followed by a digit, the form
  // RecentList::Label gives them.
  QStringList RecentMenuTexts() const {
    QStringList texts;
    for (QAction* action : FileMenu()->actions())
      if (action->text().startsWith(u'&') && action->text().at(1).isDigit())
        texts.push_back(action->text());
    return texts;
  }

  numerel_test::TempDir folder_;
  VersionInfo version_;
  std::shared_ptr<RecordingStateFiles::Record> record_ =
      std::make_shared<RecordingStateFiles::Record>();
  std::unique_ptr<CMainFrame> frame_;
  int listener_stops_ = 0;
};

TEST_F(WizardView, TabsInOrderAboutFirstAndSwitchingWrapsBothWays) {
  Open();
  const QStringList expected = {"About", "Bates Numbers", "Documents", "Rename", "Run"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TabText(i), expected[i]);
  EXPECT_EQ(frame_->windowTitle(), "Numerel");
  EXPECT_EQ(view().CurrentTab(), CChildView::kAboutTab);

  // The About page posts its keys' page turns to the main window.
  PressCtrlTab(false);
  // Turns made by keys are posted, so each check waits for them.
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  PressCtrlTab(true);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kAboutTab; }));
  PressCtrlTab(true);
  // Before the first comes the last.
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kRunTab; }));

  // The pages' own Next and Back reach the view through the main window.
  PostCommand(frame_.get(), kIdNextPage);
  // From Run, Next wraps round to About.
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kAboutTab; }));
  // Button 1003 on the About page turns forward to Bates.
  QTest::mouseClick(FindControl(&view().welcome_page(), 1003), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  PostCommand(frame_.get(), kIdPreviousPage);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kAboutTab; }));
  // Five switches happened, but only the first loaded state.
  EXPECT_EQ(record_->loads.size(), 1u) << "the state is restored once, at the first switch";
}

// On every page Esc does nothing, while the window's Ctrl+Tab still turns the page from the
// page's own controls (the Documents list among them).
TEST_F(WizardView, EscDoesNothingAndCtrlTabTurnsThePageFromEveryPage) {
  Open();
  struct PageControl {
    CChildView::Tab tab;
    int control;
  };
  // One focusable control on each page, with the Documents list 1002 among them.
  const std::vector<PageControl> pages = {{CChildView::kAboutTab, 1003},
                                          {CChildView::kBatesTab, 1010},
                                          {CChildView::kDocumentsTab, 1002},
                                          {CChildView::kRenameTab, 1050},
                                          {CChildView::kRunTab, 1024}};
  for (const auto& [tab, id] : pages) {
    // The sent message selects the page at once and answers 1 when the page was shown.
    ASSERT_EQ(SendAppMessage(&view(), WM_VIEW_SELECT_TAB, tab), 1);
    // A tab's index is also its widget's index in the tab widget.
    QWidget* control = FindControl(view().findChild<QTabWidget*>()->widget(tab), id);
    ASSERT_NE(control, nullptr) << tab;
    control->setFocus();
    ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); })) << tab;
    QTest::keyClick(control, Qt::Key_Escape);
    // Runs posted events so that a close or page turn posted by Esc would show up in the checks
    // below.
    ASSERT_TRUE(numdesk_test::DeliverPostedEvents());
    EXPECT_TRUE(frame_->isVisible()) << tab;
    EXPECT_EQ(view().CurrentTab(), tab);
    EXPECT_TRUE(control->hasFocus()) << tab;

    QTest::keyClick(control, Qt::Key_Tab, Qt::ControlModifier);
    // The next page wraps after the last one, so from Run it is About.
    const int next = (tab + 1) % CChildView::kTabCount;
    EXPECT_TRUE(WaitFor([&] { return view().CurrentTab() == next; })) << tab;
  }
}

TEST_F(WizardView, HandedOverListIsOpenedUnlessItIsOpenAlready) {
  Open();
  const QString path = ListFile(QStringLiteral("case.nmv4"));
  CVORegistry& registry = GetRegistry();
  // A task queued as another process would hand it over; the posted message makes the frame run
  // it.
  QueueHandedOverTask(registry, {path, 0, std::nullopt});
  PostAppMessage(frame_.get(), WM_RUN_COMMAND_LINE_TASK);
  ASSERT_TRUE(WaitFor([&] { return view().current_path() == path; }));
  // The restore at the first switch loaded the settings; the task then opened the list.
  ASSERT_EQ(record_->loads.size(), 2u);
  EXPECT_EQ(record_->loads[0], std::make_pair(record_->settings_path, false));
  EXPECT_EQ(record_->loads[1], std::make_pair(path, false));
  EXPECT_EQ(view().CurrentTab(), CChildView::kDocumentsTab);

  // The same path again: the task is taken off the queue, but the list is already open, so nothing
  // is loaded.
  QueueHandedOverTask(registry, {path, 0, std::nullopt});
  PostAppMessage(frame_.get(), WM_RUN_COMMAND_LINE_TASK);
  // Waits until the queue is empty, then runs posted events, so a late load would be recorded
  // before the count.
  ASSERT_TRUE(WaitFor([&] { return !PeekHandedOverTask(registry); }));
  ASSERT_TRUE(numdesk_test::DeliverPostedEvents());
  EXPECT_EQ(record_->loads.size(), 2u);
}

TEST_F(WizardView, SelectTabMessageAnswersWhetherThePageIsShown) {
  Open();
  // Indexes 0 to 4 are pages. 5 and -1 answer 0 and leave the current page as it is.
  EXPECT_EQ(SendAppMessage(&view(), WM_VIEW_SELECT_TAB, 0), 1);
  EXPECT_EQ(view().CurrentTab(), CChildView::kAboutTab);
  EXPECT_EQ(SendAppMessage(&view(), WM_VIEW_SELECT_TAB, 4), 1);
  EXPECT_EQ(view().CurrentTab(), CChildView::kRunTab);
  EXPECT_EQ(SendAppMessage(&view(), WM_VIEW_SELECT_TAB, 5), 0);
  EXPECT_EQ(SendAppMessage(&view(), WM_VIEW_SELECT_TAB, -1), 0);
  EXPECT_EQ(view().CurrentTab(), CChildView::kRunTab);
}

TEST_F(WizardView, RecentListKeepsFourNewestFirstAndShortensLongPaths) {
  Open();
  QStringList paths;
  for (const char* name : {"a.nmv4", "b.nmv4", "c.nmv4", "d.nmv4", "e.nmv4"})
    paths.push_back(ListFile(QString::fromLatin1(name)));
  // Opening five lists, a to e, keeps the four newest with e first, so a drops out.
  for (const QString& path : paths) ASSERT_TRUE(view().OpenList(path, true, true));
  EXPECT_EQ(view().recent_list().Paths(), (QStringList{paths[4], paths[3], paths[2], paths[1]}));
  EXPECT_EQ(frame_->windowTitle(), "Numerel - e.nmv4");
  EXPECT_EQ(view().CurrentTab(), CChildView::kDocumentsTab);

  // Opening a listed file again keeps the order.
  ASSERT_TRUE(view().OpenList(paths[2], true, true));
  EXPECT_EQ(view().recent_list().Paths(), (QStringList{paths[4], paths[3], paths[2], paths[1]}));

  // The menu entries are numbered from the top and open their file when chosen.
  const QStringList texts = RecentMenuTexts();
  ASSERT_EQ(texts.size(), 4);
  EXPECT_TRUE(texts[0].startsWith("&1 ")) << texts[0].toStdString();
  EXPECT_TRUE(texts[3].startsWith("&4 ")) << texts[3].toStdString();
  // Choosing entry 4, the oldest one listed, opens b.
  for (QAction* action : FileMenu()->actions())
    if (action->text().startsWith("&4 ")) action->trigger();
  EXPECT_EQ(view().current_path(), paths[1]);

  const QString fifty(50, u'x');
  const QString fifty_one = QString(51, u'y');
  // A 50-character path is shown whole. At 51 characters it becomes "..." plus the last 47, so the
  // label again has 50 characters after its number.
  EXPECT_EQ(RecentList::Label(1, fifty), "&1 " + fifty);
  EXPECT_EQ(RecentList::Label(2, fifty_one), "&2 ..." + fifty_one.right(47));
}

TEST_F(WizardView, CloseStoresRecentListAndPlacementThenStopsTheListener) {
  Open();
  QStringList paths;
  for (const char* name : {"one.nmv4", "two.nmv4", "three.nmv4"})
    paths.push_back(ListFile(QString::fromLatin1(name)));
  for (const QString& path : paths) ASSERT_TRUE(view().OpenList(path, false, true));
  // A stale fourth entry that the close must clear, since only three lists were opened.
  GetRegistry().SetString(QStringLiteral("recent3"), QStringLiteral("/stale.nmv4"));
  // Moves the window; the place read back after the move is what the close must store.
  frame_->move(40, 30);
  const QPoint place = frame_->pos();
  const QSize size = frame_->size();

  Close();
  CVORegistry& registry = GetRegistry();
  // recent0 to recent2 hold the paths in the order they were opened, and recent3 is emptied.
  EXPECT_EQ(registry.GetString(QStringLiteral("recent0")), paths[0]);
  EXPECT_EQ(registry.GetString(QStringLiteral("recent1")), paths[1]);
  EXPECT_EQ(registry.GetString(QStringLiteral("recent2")), paths[2]);
  EXPECT_EQ(registry.GetString(QStringLiteral("recent3")), QString());
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("frame_x"), -1), place.x());
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("frame_y"), -1), place.y());
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("frame_cx"), -1), size.width());
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("frame_cy"), -1), size.height());
  // "file" holds the list opened last, for the next start.
  EXPECT_EQ(registry.GetString(QStringLiteral("file")), paths[2]);
  // OpenList switched to the Documents page, so the close wrote settings, and only settings: no
  // list file was written.
  EXPECT_EQ(record_->writes, (std::vector<QString>{record_->settings_path}));
  EXPECT_EQ(listener_stops_, 1);
}

TEST_F(WizardView, ClosingBeforeAnySwitchLeavesTheSettingsAlone) {
  // A stored "file" that the close must not overwrite.
  GetRegistry().SetString(QStringLiteral("file"), QStringLiteral("/kept.nmv4"));
  Open();
  Close();
  // With no switch, the close neither loaded nor wrote state and left "file" alone.
  EXPECT_TRUE(record_->loads.empty());
  EXPECT_TRUE(record_->writes.empty());
  EXPECT_EQ(GetRegistry().GetString(QStringLiteral("file")), "/kept.nmv4");
}

TEST_F(WizardView, SavedPlacementCountsOnlyWhenWhollyOnTheDesktop) {
  CVORegistry& registry = GetRegistry();
  struct PlacementCase {
    QRect saved;
    bool restored;
  };
  // Only the first place, at 10,20 with 700 by 560, is taken. An x or y of 0, or a width of 50000,
  // is refused and the frame opens elsewhere.
  for (const PlacementCase& c :
       {PlacementCase{{10, 20, 700, 560}, true}, PlacementCase{{0, 20, 700, 560}, false},
        PlacementCase{{10, 0, 700, 560}, false}, PlacementCase{{10, 20, 50000, 560}, false}}) {
    registry.SetDWORD(QStringLiteral("frame_x"), c.saved.x());
    registry.SetDWORD(QStringLiteral("frame_y"), c.saved.y());
    registry.SetDWORD(QStringLiteral("frame_cx"), c.saved.width());
    registry.SetDWORD(QStringLiteral("frame_cy"), c.saved.height());
    // The frame takes its place when built, so it need not be shown.
    CMainFrame frame(version_, nullptr);
    EXPECT_EQ(QRect(frame.pos(), frame.size()) == c.saved, c.restored)
        << c.saved.x() << "," << c.saved.y() << " " << c.saved.width();
  }
  // The smallest size is 223 by 230 dialog units, or what the pages need when that is more
  // (the layout test checks that they fit).
  CMainFrame frame(version_, nullptr);
  const DialogUnits units(frame.font());
  // The minimum size is at least 223 by 230 dialog units in the frame's font: expanding it to that
  // size leaves it unchanged.
  EXPECT_EQ(frame.minimumSize().expandedTo(units.ToPixels(QSize(223, 230))), frame.minimumSize());
  // A saved place smaller than that opens at the smallest size.
  registry.SetDWORD(QStringLiteral("frame_cx"), 300);
  registry.SetDWORD(QStringLiteral("frame_cy"), 200);
  CMainFrame small(version_, nullptr);
  EXPECT_EQ(small.size(), small.minimumSize());
}

TEST_F(WizardView, NewAsksOnlyWhenAListWithRowsChanged) {
  Open();
  {
    // No would drop the list if a question were asked; the zero shows that none is asked for an
    // empty list.
    MessageBoxAnswer answer(QMessageBox::No);
    frame_->Action(kIdListNew)->trigger();
    EXPECT_EQ(answer.shown(), 0) << "an empty list is dropped without a question";
  }
  view().list_page().InsertDocument(QStringLiteral("/cases/a.pdf"), 3);
  {
    MessageBoxAnswer answer(QMessageBox::Cancel);
    frame_->Action(kIdListNew)->trigger();
    EXPECT_EQ(answer.text(), "This document list has changed.\r\n\r\nSave it?");
    EXPECT_EQ(view().list_page().GetCount(), 1) << "Cancel stops the command";
  }
  {
    MessageBoxAnswer answer(QMessageBox::No);
    frame_->Action(kIdListNew)->trigger();
    EXPECT_EQ(answer.shown(), 1);
    // No drops the rows without saving and leaves the Documents page shown.
    EXPECT_EQ(view().list_page().GetCount(), 0);
    EXPECT_EQ(view().CurrentTab(), CChildView::kDocumentsTab);
  }
  // Yes, then Cancel in the file dialog: nothing is saved, so the list stays.
  view().list_page().InsertDocument(QStringLiteral("/cases/a.pdf"), 3);
  // A file dialog that returns an empty path, as its Cancel does.
  view().SetFileDialog([](CChildView::FileDialog) { return QString(); });
  {
    MessageBoxAnswer answer(QMessageBox::Yes);
    frame_->Action(kIdListNew)->trigger();
    EXPECT_EQ(answer.shown(), 1);
    EXPECT_EQ(view().list_page().GetCount(), 1);
    EXPECT_TRUE(record_->writes.empty());
  }
  // Empties the rows before the next open.
  view().ClearDocumentList();
  // Rows whose state equals the last opened text need no question.
  const QString path = ListFile(QStringLiteral("case.nmv4"));
  ASSERT_TRUE(view().OpenList(path, false, true));
  view().list_page().InsertDocument(QStringLiteral("/cases/b.pdf"), 2);
  {
    MessageBoxAnswer answer(QMessageBox::Cancel);
    frame_->Action(kIdListNew)->trigger();
    // No question is asked, and the rows are dropped.
    EXPECT_EQ(answer.shown(), 0);
    EXPECT_EQ(view().list_page().GetCount(), 0);
  }
  // With a current path the question names it, and Yes saves there.
  ASSERT_TRUE(view().OpenList(path, false, true));
  view().list_page().InsertDocument(QStringLiteral("/cases/c.pdf"), 2);
  record_->text = R"({"List":["/cases/c.pdf"]})";
  {
    MessageBoxAnswer answer(QMessageBox::Yes);
    frame_->Action(kIdListNew)->trigger();
    // With a current path, the question ends with that path instead of the plain "Save it?".
    EXPECT_EQ(answer.text(), "This document list has changed. \r\n\r\nSave it to " + path + "?");
  }
  // Yes saved to the current path; New then emptied the list, and the title lost the file name.
  EXPECT_EQ(record_->writes.back(), path);
  EXPECT_EQ(view().list_page().GetCount(), 0);
  EXPECT_EQ(frame_->windowTitle(), "Numerel");
}

TEST_F(WizardView, FailedOpenAndSaveAreShownAndReportedAsFailures) {
  Open();
  const QString broken = ListFile(QStringLiteral("broken.nmv4"));
  // The recording files fail to load this path.
  record_->unreadable.push_back(broken);
  {
    MessageBoxAnswer answer(QMessageBox::Ok);
    EXPECT_FALSE(view().OpenList(broken, false, true));
    // The box shows the path and, on the next line, the parser's message.
    EXPECT_EQ(answer.text(), "Error while trying to open " + broken +
                                 "\r\n[json.exception.parse_error.101] unexpected end of input");
  }
  // A list that failed to open is not added to the recent list.
  EXPECT_TRUE(view().recent_list().Paths().isEmpty());

  // A path inside a folder that does not exist.
  view().SetFileDialog([&](CChildView::FileDialog) { return Path("no/such/folder/list.nmv4"); });
  MessageBoxAnswer answer(QMessageBox::Ok);
  EXPECT_FALSE(view().OnListSaveAs());
  EXPECT_EQ(answer.text(), "Unexpected error while saving:\r\ncannot write");
}

TEST_F(WizardView, EditCommandsReachTheFocusedNumberBoxAndTheRunLog) {
  Open();
  SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
  // Box 1014 holds FontSize, "10" by default.
  auto* size_box = FindControl(&view().bates_page(), 1014);
  size_box->setFocus();
  ASSERT_TRUE(WaitFor([&] { return size_box->hasFocus(); }));
  // Select All and then Cut empty the box and leave "10" for Paste to put back.
  frame_->Action(ID_EDIT_SELECT_ALL)->trigger();
  EXPECT_TRUE(view().IsCommandEnabled(ID_EDIT_COPY));
  frame_->Action(ID_EDIT_CUT)->trigger();
  EXPECT_EQ(qobject_cast<QLineEdit*>(size_box)->text(), QString());
  frame_->Action(ID_EDIT_PASTE)->trigger();
  EXPECT_EQ(qobject_cast<QLineEdit*>(size_box)->text(), "10");
  // Cut and Paste leave a step to undo.
  EXPECT_TRUE(view().IsCommandEnabled(ID_EDIT_UNDO));

  // Elsewhere than these boxes the edit commands are off, but on the Run page.
  FindControl(&view().bates_page(), 1015)->setFocus();
  ASSERT_TRUE(WaitFor([&] { return !size_box->hasFocus(); }));
  EXPECT_FALSE(view().IsCommandEnabled(ID_EDIT_PASTE));
  EXPECT_FALSE(view().IsCommandEnabled(ID_EDIT_SELECT_ALL));

  SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kRunTab);
  // The log on the Run page is control 1017.
  auto* log = FindControlAs<QPlainTextEdit>(&view().run_page(), 1017);
  log->setPlainText(QStringLiteral("Stamped a.pdf\n"));
  EXPECT_TRUE(view().IsCommandEnabled(ID_EDIT_SELECT_ALL));
  // Select All is on for the log, but Copy waits for a selection.
  EXPECT_FALSE(view().IsCommandEnabled(ID_EDIT_COPY));
  // Ctrl+A is sent to whatever has focus; afterwards the log has focus and all its text is
  // selected.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(log->hasFocus());
  // QTextCursor::selectedText gives line breaks as paragraph separators, while Copy puts a plain
  // "\n" on the clipboard.
  EXPECT_EQ(log->textCursor().selectedText(),
            QStringLiteral("Stamped a.pdf") + QChar::ParagraphSeparator);
  EXPECT_TRUE(view().IsCommandEnabled(ID_EDIT_COPY));
  frame_->Action(ID_EDIT_COPY)->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Stamped a.pdf\n"));
  // The log is read-only: it takes no Paste, Cut or Undo, with or without a number box.
  for (const int id : {ID_EDIT_PASTE, ID_EDIT_CUT, ID_EDIT_UNDO}) {
    EXPECT_FALSE(view().IsCommandEnabled(id)) << id;
    // Triggering each disabled command still leaves the text as it was.
    frame_->Action(id)->trigger();
  }
  EXPECT_EQ(log->toPlainText(), QStringLiteral("Stamped a.pdf\n"));
}

}  // namespace
}  // namespace numdesk
