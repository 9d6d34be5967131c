// The About page as the user meets it, and help: each page's topic opens from the program's own
// folder whatever the current folder is, F1 in Quick Labels opens its topic, and the pages the
// topics name are where the build put the program.
#include <QAction>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <tuple>

#include "numerel_test/scoped_env.hpp"
#include "numerel_test/temp_dir.hpp"
#include "opened_files.hpp"
#include "transfer/desktop_open.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pages/rename_page.hpp"
#include "pages/run_page.hpp"
#include "pages/welcome_page.hpp"
#include "resources/string_table.hpp"
#include "dialogs/quick_label_dlg.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

namespace fs = std::filesystem;
using testing::ForgetShellValues;
using testing::OpenedFiles;
using testing::RecordingStateFiles;
using testing::WaitFor;

// The folder of this program, as the system tells it.
fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Works in another folder while it lives.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(previous_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path previous_;
};

class AboutAndHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetShellValues();
    ReadVersionInfo(version_);
    frame_ = std::make_unique<CMainFrame>(version_, nullptr);
    frame_->view().SetStateFiles(
        std::make_unique<RecordingStateFiles>(std::make_shared<RecordingStateFiles::Record>()));
    frame_->show();
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  }

  CChildView& view() const { return frame_->view(); }
  QWidget* AboutControl(int id) const { return FindControl(&view().welcome_page(), id); }
  void ShowTab(int tab) { ASSERT_EQ(SendAppMessage(&view(), WM_VIEW_SELECT_TAB, tab), 1); }
  void PressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key, modifiers);
  }

  VersionInfo version_;
  std::unique_ptr<CMainFrame> frame_;
  OpenedFiles opened_;
};

TEST_F(AboutAndHelp, AboutShowsTheBuildsNameVersionAndCopyrightBesideTheLogoWithNextFocused) {
  const QString expected = QStringLiteral(
      NUMEREL_PRODUCT_NAME " " NUMEREL_PRODUCT_VERSION "\n\nCopyright (C) " NUMEREL_COPYRIGHT_YEAR
                           " Tallowmere");
  auto* box = qobject_cast<QPlainTextEdit*>(AboutControl(1037));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->toPlainText(), expected);
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == AboutControl(1003); }));

  // The logo's red stamp lies inside the 58-pixel square at 10,10; outside it is the page.
  const QImage page = view().welcome_page().grab().toImage();
  const QColor stamp = page.pixelColor(10 + 34, 10 + 44);
  EXPECT_GT(stamp.red(), 150);
  EXPECT_LT(stamp.green(), 80);
  EXPECT_EQ(page.pixelColor(10 + 34, 10 + 58 + 4), page.pixelColor(5, 150));
}

// Of the page's own keys, Ctrl+Tab and Ctrl+Shift+Tab turn the page and F1 opens its help
// topic; the others are taken by the page, so Enter does not press the focused button.
TEST_F(AboutAndHelp, OnTheAboutPageCtrlTabTurnsThePageF1HelpsAndTheOtherTableKeysDoNothing) {
  const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> idle_keys = {
      {Qt::Key_Return, Qt::NoModifier},
      {Qt::Key_Enter, Qt::KeypadModifier},
      {Qt::Key_Escape, Qt::NoModifier},
      {Qt::Key_F2, Qt::NoModifier},
      {Qt::Key_A, Qt::ControlModifier}};
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == AboutControl(1003); }));
  for (const auto& [key, modifiers] : idle_keys) PressOnFocus(key, modifiers);
  PressOnFocus(Qt::Key_F1);
  ASSERT_TRUE(WaitFor([&] { return !opened_.paths.empty(); }));
  EXPECT_EQ(opened_.paths, std::vector<fs::path>{ProgramFolder() / "welcome.html"});
  EXPECT_EQ(view().CurrentTab(), CChildView::kAboutTab);
  EXPECT_EQ(QApplication::focusWidget(), AboutControl(1003));

  PressOnFocus(Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  ShowTab(CChildView::kAboutTab);
  // Ctrl+Shift+Tab reaches a widget as Backtab.
  PressOnFocus(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kRunTab; }));
}

TEST_F(AboutAndHelp, HelpOpensTheShownPagesTopicFromTheProgramsFolderNotTheCurrentOne) {
  const numerel_test::TempDir elsewhere;
  const CurrentFolder moved(elsewhere.path());
  ASSERT_NE(fs::current_path(), ProgramFolder());
  const std::vector<std::pair<int, const char*>> topics = {{CChildView::kAboutTab, "welcome.html"},
                                                           {CChildView::kBatesTab, "bates.html"},
                                                           {CChildView::kDocumentsTab, "list.html"},
                                                           {CChildView::kRenameTab, "rename.html"},
                                                           {CChildView::kRunTab, "run.html"}};
  for (const auto& [tab, file] : topics) {
    ShowTab(tab);
    frame_->Action(kIdHelp)->trigger();
    ASSERT_EQ(opened_.paths.size(), 1u) << file;
    EXPECT_EQ(opened_.paths.front(), ProgramFolder() / file);
    opened_.paths.clear();
  }
}

// F1 is the help command wherever the focus is in the window, on any page: in the document
// list, on the tab bar, in a page's boxes; the Help menu names the key.
TEST_F(AboutAndHelp, F1OpensTheShownPagesTopicWhereverTheFocusIs) {
  EXPECT_TRUE(frame_->Action(kIdHelp)->text().endsWith(QStringLiteral("\tF1")))
      << frame_->Action(kIdHelp)->text().toStdString();
  auto* tab_bar = view().findChild<QTabBar*>();
  ASSERT_NE(tab_bar, nullptr);
  const std::vector<std::tuple<int, QWidget*, const char*>> places = {
      {CChildView::kDocumentsTab, FindControl(&view().list_page(), 1002), "list.html"},
      {CChildView::kDocumentsTab, tab_bar, "list.html"},
      {CChildView::kBatesTab, FindControl(&view().bates_page(), 1010), "bates.html"},
      {CChildView::kBatesTab, tab_bar, "bates.html"},
      {CChildView::kRenameTab, FindControl(&view().rename_page(), 1003), "rename.html"},
      {CChildView::kRunTab, FindControl(&view().run_page(), CRunPage::kIdLog), "run.html"},
      {CChildView::kAboutTab, tab_bar, "welcome.html"}};
  for (const auto& [tab, control, file] : places) {
    ShowTab(tab);
    QWidget* const focused = control;
    ASSERT_NE(focused, nullptr) << file;
    focused->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([focused] { return QApplication::focusWidget() == focused; })) << file;
    PressOnFocus(Qt::Key_F1);
    ASSERT_TRUE(WaitFor([&] { return !opened_.paths.empty(); })) << file;
    EXPECT_EQ(opened_.paths, std::vector<fs::path>{ProgramFolder() / file});
    opened_.paths.clear();
  }
}

// Where no program can show a page (no xdg-open, no browser on the search path), Help and the
// web site say so instead of doing nothing.
TEST_F(AboutAndHelp, APageThatNoProgramCanShowIsSaidInAMessageBox) {
  ReplaceDesktopOpener(nullptr);
  const numerel_test::TempDir empty;
  const numerel_test::ScopedEnv path("PATH", empty.path().string());
  const numerel_test::ScopedEnv browser("BROWSER", std::nullopt);
  const numerel_test::ScopedEnv default_browser("DEFAULT_BROWSER", std::nullopt);
  const std::vector<std::pair<int, QString>> commands = {
      {kIdHelp, QString::fromStdString((ProgramFolder() / "welcome.html").string())},
      {kIdVisitWebsite, QStringLiteral("https://")}};
  for (const auto& [id, named] : commands) {
    testing::MessageBoxAnswer answer(QMessageBox::Ok);
    frame_->Action(id)->trigger();
    ASSERT_TRUE(WaitFor([&] { return answer.shown() == 1; })) << id;
    EXPECT_TRUE(answer.text().startsWith("Could not open " + named)) << answer.text().toStdString();
    EXPECT_TRUE(answer.text().contains("xdg-open")) << answer.text().toStdString();
  }
}

// xdg-open that finds no program for HTML pages (its exit status 3): Help says which page and
// where it is, so that the user can open it by other means.
TEST_F(AboutAndHelp, AHelpPageThatXdgOpenCannotShowIsNamedWithItsFolder) {
  ReplaceDesktopOpener(nullptr);
  const numerel_test::TempDir bin;
  const fs::path opener = bin.path() / "xdg-open";
  { std::ofstream(opener) << "#!/bin/sh\nexit 3\n"; }
  fs::permissions(opener, fs::perms::owner_all);
  const numerel_test::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
  ShowTab(CChildView::kRenameTab);
  testing::MessageBoxAnswer answer(QMessageBox::Ok);
  frame_->Action(kIdHelp)->trigger();
  ASSERT_TRUE(WaitFor([&] { return answer.shown() == 1; }));
  const QString page = QString::fromStdString((ProgramFolder() / "rename.html").string());
  EXPECT_TRUE(answer.text().startsWith("Could not open " + page + "."))
      << answer.text().toStdString();
  EXPECT_TRUE(answer.text().contains("No program is set up to open it"));
  EXPECT_TRUE(answer.text().endsWith("The file rename.html is in the folder " +
                                     QString::fromStdString(ProgramFolder().string()) + "."))
      << answer.text().toStdString();
}

TEST_F(AboutAndHelp, F1InQuickLabelsOpensItsTopic) {
  CQuickLabelDlg dialog(&view());
  bool open_after_help = false;
  QTimer::singleShot(0, [&] {
    dialog.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &dialog; }));
    PressOnFocus(Qt::Key_F1);
    open_after_help = dialog.isVisible();
    dialog.reject();
  });
  dialog.exec();
  ASSERT_EQ(opened_.paths.size(), 1u);
  EXPECT_EQ(opened_.paths.front(), ProgramFolder() / "quicklabels.html");
  EXPECT_TRUE(open_after_help) << "help leaves the dialog open";
}

// F1 in a dialog or a message box opens its topic: the Options dialog's is the Bates Numbers
// page's (which tells of the options) from any page, a message box shows the topic of what it
// stands over, and the dialog stays open.
TEST_F(AboutAndHelp, F1InEveryDialogAndMessageBoxOpensItsTopic) {
  // F1 on the focus of the dialog in front, once it has the keys; then the dialog is closed.
  const auto press_f1_then_close = [&](QWidget& dialog) {
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &dialog; }));
    PressOnFocus(Qt::Key_F1);
    EXPECT_TRUE(dialog.isVisible()) << "help leaves the dialog open";
    dialog.close();
  };
  const struct {
    int tab;
    std::function<void()> open;  // opens the dialog or box, modal
    std::vector<const char*> files;
  } cases[] = {
      {CChildView::kRunTab, [&] { frame_->OnCommand(kIdOptions); }, {"bates.html"}},
      {CChildView::kRenameTab,
       [&] {
         QMessageBox::warning(&view().rename_page(), QStringLiteral("Numerel"),
                              QStringLiteral("A warning."));
       },
       {"rename.html"}},
      {CChildView::kDocumentsTab,
       [&] { QMessageBox::information(nullptr, QStringLiteral("Numerel"), QStringLiteral("?")); },
       {"list.html"}},
      // Quick Labels, then a refusal over it.
      {CChildView::kBatesTab,
       [&] {
         CQuickLabelDlg dialog(&view().bates_page());
         QTimer::singleShot(0, [&] {
           ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &dialog; }));
           PressOnFocus(Qt::Key_F1);
           QTimer::singleShot(0, [&] {
             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             ASSERT_NE(box, nullptr) << "the count is refused";
             press_f1_then_close(*box);
             QTimer::singleShot(0, [&] { dialog.reject(); });
           });
           auto* count = FindControl(&dialog, CQuickLabelDlg::kCountEdit);
           count->setFocus();
           QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
           QTest::keyClicks(count, QStringLiteral("0"));
           QTest::keyClick(count, Qt::Key_Return);
         });
         dialog.exec();
       },
       {"quicklabels.html", "quicklabels.html"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    ShowTab(c.tab);
    if (c.tab != CChildView::kBatesTab)
      QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        press_f1_then_close(*dialog);
      });
    c.open();
    std::vector<fs::path> expected;
    for (const char* file : c.files) expected.push_back(ProgramFolder() / file);
    EXPECT_EQ(opened_.paths, expected);
    opened_.paths.clear();
  }
}

// The help command that arrives while Quick Labels is open names its topic; once the dialog has
// closed, help on the Bates Numbers page names the page's own again.
TEST_F(AboutAndHelp, HelpWhileQuickLabelsIsOpenNamesItsTopicAndTheBatesPagesAfterwards) {
  ShowTab(CChildView::kBatesTab);
  bool asked = false;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(WaitFor([] {
      return qobject_cast<CQuickLabelDlg*>(QApplication::activeModalWidget()) != nullptr;
    }));
    frame_->OnCommand(kIdHelp);
    asked = true;
    QApplication::activeModalWidget()->close();
  });
  QTest::mouseClick(FindControl(&view().bates_page(), 1077), Qt::LeftButton);
  ASSERT_TRUE(asked);
  frame_->Action(kIdHelp)->trigger();
  EXPECT_EQ(opened_.paths, (std::vector<fs::path>{ProgramFolder() / "quicklabels.html",
                                                  ProgramFolder() / "bates.html"}));
}

// Every topic the program can open is a page beside the program, and the links between the
// pages lead to files that are there too.
TEST(HelpPages, EveryTopicAndEveryLinkIsAFileBesideTheProgram) {
  const fs::path folder = NUMEREL_PROGRAM_DIR;
  for (int id : {61288, 61289, 61290, 61291, 61294, 61298}) {
    const QString topic = LoadResourceString(id);
    ASSERT_TRUE(topic.startsWith(QStringLiteral("numerel.chm::/"))) << id;
    const fs::path page = folder / topic.mid(14).toStdString();
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    const QString html = QString::fromStdString(numerel_test::read_file(page));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Numerel Help: "))) << page;
    const QRegularExpression link(QStringLiteral(R"((?:href|src)="([^"#:]+))"));
    for (const QRegularExpressionMatch& match : link.globalMatch(html))
      EXPECT_TRUE(fs::is_regular_file(folder / match.captured(1).toStdString()))
          << page << " links to " << match.captured(1).toStdString();
  }
}

}  // namespace
}  // namespace numdesk
