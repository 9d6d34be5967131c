// The Bates Numbers page in the real wizard view, driven by keys and clicks: what Next and the
// other buttons accept and refuse, where the focus goes, and what the page stores.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "controls/varns_edit_ctrl.hpp"
#include "modal_answer.hpp"
#include "numerel_test/temp_dir.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "dialogs/modify_warning.hpp"
#include "pages/run_page.hpp"
#include "dialogs/progress_dlg.hpp"
#include "run_fixture.hpp"
#include "dialogs/quick_label_dlg.hpp"
#include "labels/label_papers.hpp"
#include "labels/label_sheet_size.hpp"
#include "labels/label_sheet_writer.hpp"
#include "messages/app_messages.hpp"
#include "platform/utf8.hpp"
#include "runs/label_thread.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"
#include "user_input.hpp"

namespace numdesk {
namespace {

using testing::ForgetShellValues;
using testing::MessageBoxAnswer;
using testing::ModalAnswer;
using testing::OpenedFiles;
using testing::PageText;
using testing::QpdfAccepts;
using testing::RecordingStateFiles;
using testing::WaitFor;

constexpr int kNumberBox = 1010;
constexpr int kDistanceBox = 1011;
constexpr int kSizeBox = 1014;
constexpr int kFontList = 1012;

class BatesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetShellValues();
    frame_ = std::make_unique<CMainFrame>(version_, [] {});
    view().SetStateFiles(std::make_unique<RecordingStateFiles>(record_));
    frame_->show();
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
  }

  CChildView& view() const { return frame_->view(); }
  CBatesPage& page() const { return view().bates_page(); }
  QWidget* Control(int id) const { return FindControl(&page(), id); }
  template <typename T>
  T* ControlAs(int id) const {
    return FindControlAs<T>(&page(), id);
  }

  // A message box that closes leaves the offscreen main window inactive.
  void Activate() {
    if (frame_->isActiveWindow()) return;
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  }
  // The control that has the focus in the main window, active or not.
  QWidget* Focused() const { return frame_->focusWidget(); }

  // Replaces the box's text as a user does: select all, then type.
  void Type(int id, const QString& text) {
    Activate();
    QWidget* box = Control(id);
    box->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->hasFocus(); }));
    numdesk_test::ReplaceTextByKeys(box, text);
  }
  void Click(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }

  numerel_test::TempDir folder_;
  VersionInfo version_;
  std::shared_ptr<RecordingStateFiles::Record> record_ =
      std::make_shared<RecordingStateFiles::Record>();
  std::unique_ptr<CMainFrame> frame_;
};

// The boxes are read in order; the first refusal names its reason and takes the focus back,
// and Next stays on the page. What passes becomes the page's values.
TEST_F(BatesPageTest, NextChecksTheBoxesInOrderAndFocusesTheOneRefused) {
  const struct {
    QString distance, size, number;
    int refused;  // 0 when Next passes
    QString text, title;
  } cases[] = {
      {"100", "10", "ABC\n000001", 0, "", ""},
      {"100", "10", "[no-bates-number] Confidential", 0, "", ""},
      {"100", "10", "[bates-number]", 0, "", ""},
      {" 0 ", "1e2", "000001", 0, "", ""},
      {"100.5", "10", "000001", kDistanceBox, "Enter a number between 0 and 100.", "Numerel"},
      {"-0.1", "10", "000001", kDistanceBox, "Enter a number between 0 and 100.", "Numerel"},
      {"abc", "x", "", kDistanceBox, "Enter a number.", "Numerel"},
      {"", "10", "000001", kDistanceBox, "Enter a number.", "Numerel"},
      {"   ", "10", "000001", kDistanceBox, "Enter a number.", "Numerel"},
      {"0.2", "nan", "000001", kSizeBox, "Enter a number.", "Numerel"},
      {"0.2", "inf", "000001", kSizeBox, "Enter a number.", "Numerel"},
      {"0.2", "1e999", "000001", kSizeBox, "Enter a number.", "Numerel"},
      {"0.2", "10", "", kNumberBox, "Please enter a starting bates number.", "No Number"},
      {"0.2", "10", "  \n \n", kNumberBox, "Please enter a starting bates number.", "No Number"},
      // No number to count from: every page would carry the same words.
      {"0.2", "10", "The last number in this box\nwill be the starting Bates number.", kNumberBox,
       "Please enter a starting bates number.", "No Number"},
      {"0.2", "10", "Confidential [bates-count]", kNumberBox,
       "Please enter a starting bates number.", "No Number"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(("distance \"" + test.distance + "\" size \"" + test.size + "\" number \"" +
                  test.number + "\"")
                     .toStdString());
    SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
    Type(kDistanceBox, test.distance);
    Type(kSizeBox, test.size);
    Type(kNumberBox, test.number);
    Control(1015)->setFocus();  // away from every box that can be refused
    MessageBoxAnswer answer(QMessageBox::Ok);
    Click(1003);
    if (test.refused == 0) {
      EXPECT_EQ(answer.shown(), 0);
      EXPECT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kDocumentsTab; }));
      EXPECT_EQ(page().distance(), test.distance.trimmed().toDouble());
      EXPECT_EQ(page().font_size(), test.size.toDouble());
      EXPECT_EQ(page().number_text(), QString(test.number).replace(u'\n', QStringLiteral("\r\n")));
      continue;
    }
    EXPECT_EQ(answer.shown(), 1);
    EXPECT_EQ(answer.text(), test.text);
    EXPECT_EQ(answer.title(), test.title);
    const bool number_refused = test.refused == kNumberBox;
    EXPECT_EQ(answer.icon(), number_refused ? QMessageBox::NoIcon : QMessageBox::Warning);
    EXPECT_TRUE(WaitFor([&] { return Focused() == Control(test.refused); }));
    EXPECT_EQ(view().CurrentTab(), CChildView::kBatesTab);
  }
  // A refusal leaves the values of the last check that passed.
  EXPECT_EQ(page().distance(), 0);
  EXPECT_EQ(page().font_size(), 100);
  EXPECT_EQ(page().number_text(), "000001");
}

// A starting number that the stamp's font cannot write is refused before anything is stamped,
// naming each such character once; line breaks and what the font writes pass.
TEST_F(BatesPageTest, NextRefusesCharactersTheFontCannotWrite) {
  const struct {
    QString number;
    QString named;  // empty when Next passes
  } cases[] = {
      {QStringLiteral("M\u00fcller & S\u00f8n \u00bd\r\n000010"), ""},
      {QStringLiteral("\u20ac \u201cOeuvre\u201d \u2013 \u0152 000010"), ""},
      {QStringLiteral("\u0394\u03af\u03ba\u03b7 \u20ac\u0394 000010"),
       QStringLiteral("\u201c\u0394\u201d (U+0394), \u201c\u03af\u201d (U+03AF), "
                      "\u201c\u03ba\u201d (U+03BA), \u201c\u03b7\u201d (U+03B7)")},
      {QStringLiteral("\u8a34\u8a1f 000010"),
       QStringLiteral("\u201c\u8a34\u201d (U+8A34), \u201c\u8a1f\u201d (U+8A1F)")},
      {QStringLiteral("Case \U0001F4C4 000010"),
       QStringLiteral("\u201c\U0001F4C4\u201d (U+1F4C4)")},
      // Pasted, not typed: invisible characters are named by their numbers.
      {QStringLiteral("Case\t\u00a0000010"), QStringLiteral("U+0009, U+00A0")},
  };
  ControlAs<QComboBox>(kFontList)->setCurrentIndex(4);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.number.toStdString());
    SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
    page().SetNumberText(test.number);
    Control(1015)->setFocus();
    MessageBoxAnswer answer(QMessageBox::Ok);
    Click(1003);
    if (test.named.isEmpty()) {
      EXPECT_EQ(answer.shown(), 0) << answer.text().toStdString();
      EXPECT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kDocumentsTab; }));
      continue;
    }
    EXPECT_EQ(answer.shown(), 1);
    EXPECT_EQ(answer.title(), "Can't Write");
    EXPECT_EQ(answer.text(), "The font Helvetica cannot write " + test.named +
                                 " of the starting number: the stamp would show \"?\" in its "
                                 "place.\r\n\r\nChange the text, or leave the characters out.");
    EXPECT_TRUE(WaitFor([&] { return Focused() == Control(kNumberBox); }));
    EXPECT_EQ(view().CurrentTab(), CChildView::kBatesTab);
  }
}

TEST_F(BatesPageTest, StartsWithTheDefaultsShownShortest) {
  EXPECT_EQ(ControlAs<QLineEdit>(kDistanceBox)->text(), "0.2");
  EXPECT_EQ(ControlAs<QLineEdit>(kSizeBox)->text(), "10");
  EXPECT_EQ(page().GetNumberText(), "Halvik vs. Halvik\r\n000001");
  EXPECT_EQ(page().GetFontIndex(), 0);
  EXPECT_EQ(page().GetLocationBits(), 5);
  MessageBoxAnswer answer(QMessageBox::Ok);
  ASSERT_TRUE(page().Validate());
  EXPECT_EQ(page().distance(), 0.2);
  EXPECT_EQ(page().font_size(), 10);
  EXPECT_FALSE(page().dodge());
  EXPECT_FALSE(page().alternate());
}

// Enter belongs to the starting-number box; Esc does nothing; Ctrl+Tab still leaves the page.
TEST_F(BatesPageTest, EnterStartsANewLineAndEscDoesNothing) {
  auto* box = ControlAs<QPlainTextEdit>(kNumberBox);
  box->setFocus();
  ASSERT_TRUE(WaitFor([&] { return box->hasFocus(); }));
  box->moveCursor(QTextCursor::End);
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, QStringLiteral("X"));
  QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(page().GetNumberText(), "Halvik vs. Halvik\r\n000001\r\nX\r\n");
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_EQ(page().GetNumberText(), "Halvik vs. Halvik\r\n000001\r\nX\r\n");
  EXPECT_TRUE(box->hasFocus());
  EXPECT_TRUE(frame_->isVisible());
  QApplication::processEvents();
  EXPECT_EQ(view().CurrentTab(), CChildView::kBatesTab);

  QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kDocumentsTab; }));
}

// Tab and Shift+Tab move the focus out of every box of the page, as everywhere in the window;
// no tab character reaches the starting number, which would stamp it.
TEST_F(BatesPageTest, TabAndShiftTabMoveTheFocusOutOfEveryBox) {
  for (const int id : {kNumberBox, kDistanceBox, kSizeBox}) {
    SCOPED_TRACE(id);
    Activate();
    QWidget* box = Control(id);
    box->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->hasFocus(); }));
    const QString number = page().GetNumberText();
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return Focused() != box; }));
    QWidget* next = Focused();
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(WaitFor([&] { return Focused() == box; }));
    EXPECT_EQ(page().GetNumberText(), number);
    EXPECT_FALSE(page().GetNumberText().contains(u'\t'));
  }
}

// The page's Esc leaves an open drop-down list alone: Esc closes the list, and the next Esc
// does nothing.
TEST_F(BatesPageTest, EscClosesAnOpenFontListFirst) {
  auto* fonts = ControlAs<QComboBox>(kFontList);
  fonts->setFocus();
  ASSERT_TRUE(WaitFor([&] { return fonts->hasFocus(); }));
  fonts->showPopup();
  QWidget* list = fonts->view();
  ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }));
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return !list->isVisible(); }));
  QTest::keyClick(fonts, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(view().CurrentTab(), CChildView::kBatesTab);
}

// The stored controls come back as they were; a font or place beyond its list selects the
// first entry, so that a run never reads an undefined one.
TEST_F(BatesPageTest, JsonRoundTripAndIndicesOutsideTheirLists) {
  const nlohmann::json stored = {
      {"Distance", "0.5"},     {"FontSize", "12"},    {"NumberText", "Case\r\n[bates-number]"},
      {"DoNumberDodge", true}, {"DoAlternate", true}, {"FontName", 11},
      {"Location", 4},
  };
  page().LoadJson(stored);
  EXPECT_EQ(page().SaveJson(), stored);
  EXPECT_EQ(page().GetFontIndex(), 11);
  EXPECT_EQ(page().GetLocationBits(), 8);
  EXPECT_FALSE(Control(1027)->isEnabled()) << "bottom centre has no side to alternate";
  MessageBoxAnswer answer(QMessageBox::Ok);
  ASSERT_TRUE(page().Validate());
  EXPECT_EQ(page().distance(), 0.5);
  EXPECT_EQ(page().font_size(), 12);
  EXPECT_EQ(page().number_text(), "Case\r\n[bates-number]");
  EXPECT_TRUE(page().dodge());
  EXPECT_TRUE(page().alternate());

  const struct { int font, location; } outside[] = {{12, 6}, {-1, -1}, {1000, -7}};
  for (const auto& test : outside) {
    nlohmann::json member = stored;
    member["FontName"] = test.font;
    member["Location"] = test.location;
    page().LoadJson(member);
    nlohmann::json expected = stored;
    expected["FontName"] = 0;
    expected["Location"] = 0;
    EXPECT_EQ(page().SaveJson(), expected) << test.font << ", " << test.location;
    EXPECT_EQ(page().GetFontIndex(), 0);
    EXPECT_EQ(page().GetLocationBits(), 5);
    EXPECT_TRUE(Control(1027)->isEnabled()) << "top left can alternate";
  }
}

// "Stamp and Print" takes exactly one listed document; both stamp buttons show the Run page
// and start its run, which first warns that documents will change (and stops on Cancel).
TEST_F(BatesPageTest, StampButtonsStartTheRunAndPrintNeedsOneDocument) {
  const QString file = QString::fromStdString((folder_.path() / "a.pdf").string());
  CVORegistry& registry = GetRegistry();
  QueueHandedOverTask(registry, {file, 1, 1});
  PostAppMessage(frame_.get(), WM_RUN_COMMAND_LINE_TASK);
  ASSERT_TRUE(WaitFor([&] { return Control(1080)->isVisible(); }));
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kBatesTab; }));
  ASSERT_EQ(view().list_page().GetCount(), 1);

  registry.SetDWORD(QStringLiteral("show_warning"), 1);
  ModalAnswer<CModifyWarning> warning([](CModifyWarning& dialog) {
    QTest::mouseClick(FindControl(&dialog, CModifyWarning::IDCANCEL), Qt::LeftButton);
  });
  for (const int button : {1080, 1079}) {
    SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
    const int warned = warning.shown();
    Click(button);
    EXPECT_TRUE(WaitFor([&] { return warning.shown() == warned + 1; })) << button;
    EXPECT_EQ(view().CurrentTab(), CChildView::kRunTab);
  }

  const struct {
    int rows;
    QString text;
  } refused[] = {
      {2, "There are too many documents in the document list.  There can only be one."},
      {0, "There are no documents in the document list."},
  };
  for (const auto& test : refused) {
    view().ClearDocumentList();
    for (int row = 0; row < test.rows; ++row) view().list_page().InsertDocument(file, 1);
    ASSERT_EQ(view().list_page().GetCount(), test.rows);
    SendAppMessage(&view(), WM_VIEW_SELECT_TAB, CChildView::kBatesTab);
    MessageBoxAnswer answer(QMessageBox::Ok);
    Click(1080);
    EXPECT_EQ(answer.shown(), 1) << test.rows;
    EXPECT_EQ(answer.text(), test.text);
    EXPECT_EQ(answer.title(), "Can't Print");
    QApplication::processEvents();
    EXPECT_EQ(view().CurrentTab(), CChildView::kBatesTab);
  }
  EXPECT_EQ(warning.shown(), 2) << "a refused print starts no run";
}

// Quick Labels checks the page first, then writes a sheet of as many labels as asked, numbered
// from the page's starting number, and opens it; while its dialog shows the page says so.
TEST_F(BatesPageTest, QuickLabelsChecksThePageThenWritesAndOpensTheSheet) {
  Type(kSizeBox, QStringLiteral("abc"));
  {
    MessageBoxAnswer answer(QMessageBox::Ok);
    Click(1077);
    EXPECT_EQ(answer.text(), "Enter a number.");
  }
  Type(kSizeBox, QStringLiteral("10"));
  Type(kNumberBox, QStringLiteral("QL000007"));

  testing::et::ScopedEnv tmpdir{"TMPDIR", folder_.path().string()};
  OpenedFiles opened;
  GetRegistry().SetDWORD(QStringLiteral("LabelPaper"), 0);
  bool open_while_shown = false;
  {
    ModalAnswer<CQuickLabelDlg> quick_labels([&](CQuickLabelDlg& dialog) {
      open_while_shown = page().quick_labels_open();
      QWidget* count = FindControl(&dialog, CQuickLabelDlg::kCountEdit);
      count->setFocus();
      QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(count, QStringLiteral("3"));
      QTest::mouseClick(FindControl(&dialog, 1), Qt::LeftButton);
    });
    Click(1077);
    EXPECT_EQ(quick_labels.shown(), 1);
    EXPECT_TRUE(open_while_shown);
    EXPECT_FALSE(page().quick_labels_open());
  }
  ASSERT_TRUE(WaitFor([&] { return opened.paths.size() == 1; }));
  const std::filesystem::path sheet = opened.paths[0];
  EXPECT_EQ(sheet.parent_path(), folder_.path());
  EXPECT_TRUE(QpdfAccepts(sheet));
  const std::string text = PageText(sheet, 1);
  for (const char* label : {"QL000007", "QL000008", "QL000009"})
    EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
  EXPECT_EQ(text.find("QL000010"), std::string::npos) << text;
  std::filesystem::remove(sheet);

  // Cancel writes nothing.
  ModalAnswer<CQuickLabelDlg> cancel(
      [](CQuickLabelDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  Click(1077);
  EXPECT_EQ(cancel.shown(), 1);
  QApplication::processEvents();
  EXPECT_EQ(opened.paths.size(), 1u);
  EXPECT_FALSE(page().quick_labels_open());
}

// The underlined letters of the group frames move the focus to the frame's first control, and
// still do after Quick Labels: no letter reaches the starting number.
TEST_F(BatesPageTest, GroupMnemonicsFocusTheirFirstControlAlsoAfterQuickLabels) {
  const auto expect_mnemonics = [&] {
    const QString number = page().GetNumberText();
    const struct {
      Qt::Key key;
      int focused;
    } keys[] = {{Qt::Key_T, kFontList},  {Qt::Key_S, kNumberBox}, {Qt::Key_L, 1021},
                {Qt::Key_S, kNumberBox}, {Qt::Key_Z, kSizeBox},   {Qt::Key_S, kNumberBox}};
    for (const auto& [key, focused] : keys) {
      Activate();
      QTest::keyClick(Focused(), key, Qt::AltModifier);
      EXPECT_TRUE(WaitFor([&] { return Focused() == Control(focused); })) << key;
    }
    EXPECT_EQ(page().GetNumberText(), number);
  };
  expect_mnemonics();

  Type(kNumberBox, QStringLiteral("QL000001"));
  testing::et::ScopedEnv tmpdir{"TMPDIR", folder_.path().string()};
  OpenedFiles opened;
  GetRegistry().SetDWORD(QStringLiteral("LabelPaper"), 0);
  ModalAnswer<CQuickLabelDlg> quick_labels(
      [&](CQuickLabelDlg& dialog) { QTest::mouseClick(FindControl(&dialog, 1), Qt::LeftButton); });
  // Started from its own key, as a keyboard user does.
  QTest::keyClick(Focused(), Qt::Key_Q, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] { return quick_labels.shown() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return opened.paths.size() == 1; }));
  std::filesystem::remove(opened.paths[0]);
  expect_mnemonics();
}

// Keys a user presses go to the window as the system hands them over: to the main window,
// whichever control has the focus there.
void PressOnWindow(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(window->windowHandle(), key, modifiers);
}

// After a dialog closes, by Create or by Cancel, the main window has the keys again: its
// mnemonics open Quick Labels, focus the size, go to the next page and open the File menu, and
// no letter lands in the starting number (which the settings would keep).
TEST_F(BatesPageTest, MnemonicsReachTheWindowAfterQuickLabelsClosesByAnyButton) {
  Type(kNumberBox, QStringLiteral("ABC000001"));
  testing::et::ScopedEnv tmpdir{"TMPDIR", folder_.path().string()};
  OpenedFiles opened;
  GetRegistry().SetDWORD(QStringLiteral("LabelPaper"), 0);
  GetRegistry().SetDWORD(QStringLiteral("LabelCount"), 2);
  int answered = 0;
  ModalAnswer<CQuickLabelDlg> quick_labels([&](CQuickLabelDlg& dialog) {
    // The first showing creates the sheet, the second is cancelled.
    QTest::mouseClick(FindControl(&dialog, ++answered == 1 ? 1 : 2), Qt::LeftButton);
  });
  PressOnWindow(frame_.get(), Qt::Key_Q, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] { return quick_labels.shown() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return opened.paths.size() == 1; }));
  std::filesystem::remove(opened.paths[0]);
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));

  PressOnWindow(frame_.get(), Qt::Key_Q, Qt::AltModifier);
  EXPECT_TRUE(WaitFor([&] { return quick_labels.shown() == 2; })) << "Alt+Q after Create";
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
  PressOnWindow(frame_.get(), Qt::Key_Z, Qt::AltModifier);
  EXPECT_TRUE(WaitFor([&] { return Focused() == Control(kSizeBox); })) << "Alt+Z after Cancel";
  EXPECT_EQ(page().GetNumberText().toStdString(), "ABC000001");

  PressOnWindow(frame_.get(), Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(WaitFor([&] { return view().CurrentTab() == CChildView::kDocumentsTab; })) << "Alt+N";
  PressOnWindow(frame_.get(), Qt::Key_F, Qt::AltModifier);
  QMenu* file_menu = frame_->menuBar()->actions().front()->menu();
  EXPECT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == file_menu; })) << "Alt+F";
  if (QApplication::activePopupWidget() != nullptr) QApplication::activePopupWidget()->close();
  EXPECT_EQ(page().GetNumberText().toStdString(), "ABC000001");
  EXPECT_EQ(opened.paths.size(), 1u) << "Cancel wrote nothing";
}

// Types `count` into the Quick Labels dialog's count box and presses Create.
void CreateLabels(CQuickLabelDlg& dialog, const QString& count) {
  QWidget* box = FindControl(&dialog, CQuickLabelDlg::kCountEdit);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, count);
  QTest::mouseClick(FindControl(&dialog, 1), Qt::LeftButton);
}

// A count larger than one sheet's PDF file can hold is refused in the dialog itself, which
// names the most that the chosen paper holds. That is the writer's own limit: a sheet of that
// many labels begins, one of a label more is refused as too large.
TEST_F(BatesPageTest, QuickLabelsRefusesMoreLabelsThanASheetHoldsAndNamesTheLimit) {
  Type(kSizeBox, QStringLiteral("10"));
  Type(kNumberBox, QStringLiteral("QL000001"));
  testing::et::ScopedEnv tmpdir{"TMPDIR", folder_.path().string()};
  OpenedFiles opened;
  GetRegistry().SetDWORD(QStringLiteral("LabelPaper"), 0);
  MessageBoxAnswer refusal(QMessageBox::Ok);
  bool stayed = false;
  ModalAnswer<CQuickLabelDlg> quick_labels([&](CQuickLabelDlg& dialog) {
    CreateLabels(dialog, QStringLiteral("2000000000"));
    stayed = dialog.isVisible();
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  // Not expected: a sheet that started all the same is closed at once.
  ModalAnswer<CProgressDlg> progress([](CProgressDlg& dialog) { dialog.done(QDialog::Rejected); });
  Click(1077);
  EXPECT_EQ(quick_labels.shown(), 1);
  EXPECT_EQ(progress.shown(), 0) << "no sheet was started";
  EXPECT_TRUE(stayed) << "the dialog stays open for another count";
  ASSERT_EQ(refusal.shown(), 1);
  const QRegularExpressionMatch named =
      QRegularExpression(
          QStringLiteral("^A label sheet is one PDF file, and a PDF file of 2000000000 labels "
                         "would be too large: with this starting number, a sheet of Avery "
                         "5267 \\(80 labels\\) holds at most (\\d+) labels\\.\n\n"
                         "Enter an integer between 1 and (\\d+)\\.$"))
          .match(refusal.text());
  ASSERT_TRUE(named.hasMatch()) << refusal.text().toStdString();
  EXPECT_EQ(named.captured(1), named.captured(2));
  const std::uint32_t most = named.captured(1).toUInt();
  EXPECT_GT(most, 10000000u) << "tens of millions of labels fit in a PDF file";
  EXPECT_LT(most, 100000000u);

  const std::filesystem::path sheet = folder_.path() / "limit.pdf";
  for (const std::uint32_t count : {most, most + 1}) {
    SCOPED_TRACE(count);
    std::unique_ptr<StampSettings> settings = view().run_page().BuildStampSettings();
    const std::vector<LabelDocument> documents{LabelDocument{u"", count}};
    SetLastBatesNumber(*settings, documents);
    LabelSheetWriter writer(std::move(settings), LabelPapers()[0].layout, documents,
                            platform::bytes_to_utf16(sheet.native()), kLabelsAlongRows);
    if (count == most)
      EXPECT_NO_THROW(writer.Begin());
    else
      EXPECT_THROW(writer.Begin(), SheetTooLargeError);
  }
  std::filesystem::remove(sheet);
  EXPECT_TRUE(opened.paths.empty());
}

// A sheet that cannot be written (here: no temporary folder to write it in) says why, and its
// error stays in the progress dialog until the user closes it.
TEST_F(BatesPageTest, AFailedQuickLabelsSheetKeepsItsErrorOnScreenUntilClosed) {
  Type(kSizeBox, QStringLiteral("10"));
  Type(kNumberBox, QStringLiteral("QL000001"));
  testing::et::ScopedEnv tmpdir{"TMPDIR", (folder_.path() / "gone").string()};
  OpenedFiles opened;
  GetRegistry().SetDWORD(QStringLiteral("LabelPaper"), 0);
  ModalAnswer<CQuickLabelDlg> quick_labels(
      [&](CQuickLabelDlg& dialog) { CreateLabels(dialog, QStringLiteral("5")); });
  QString status_text;
  bool stayed = false;
  // The dialog is looked at from its own loop, not from a loop run inside this answer: the
  // worker's end reaches the dialog when its thread object is deleted, which a nested loop
  // leaves for later. Waiting there would let the wait run out, and a click then would cancel.
  QTimer look;
  ModalAnswer<CProgressDlg> progress([&](CProgressDlg& dialog) {
    auto* status = qobject_cast<QPlainTextEdit*>(FindControl(&dialog, CProgressDlg::kStatusId));
    auto* close = qobject_cast<QAbstractButton*>(FindControl(&dialog, CProgressDlg::kCancelId));
    QElapsedTimer shown;
    shown.start();
    // Finished: the dialog offers Close (or went away, which ends this look with it).
    look.callOnTimeout(&dialog, [&, status, close, shown] {
      if (close->text() == QStringLiteral("&Close")) {
        look.stop();
        stayed = dialog.isVisible();
        status_text = status->toPlainText();
        QTest::mouseClick(close, Qt::LeftButton);
      } else if (shown.elapsed() > 60000) {
        look.stop();
        ADD_FAILURE() << "the sheet was neither refused nor written within a minute";
        dialog.done(QDialog::Rejected);
      }
    });
    look.start(10);
  });
  Click(1077);
  EXPECT_EQ(progress.shown(), 1);
  EXPECT_TRUE(stayed) << "the dialog closed itself over its error";
  EXPECT_TRUE(status_text.startsWith(QStringLiteral("Error while processing ")))
      << status_text.toStdString();
  EXPECT_TRUE(status_text.contains(
      QRegularExpression(QStringLiteral("/gone/NumerelLabels_[^/]*\\.pdf:\r?\n  \\S"))))
      << status_text.toStdString();
  QApplication::processEvents();
  EXPECT_TRUE(opened.paths.empty());
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("NumerelLabels_"))
        << "no sheet is left behind: " << entry.path();
}

}  // namespace
}  // namespace numdesk
