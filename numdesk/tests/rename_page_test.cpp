// The Rename page as the user meets it: the choices that the starting number offers, typed
// patterns, the document-name check on "&Next >>", advanced mode and the saved state.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "numerel_test/temp_dir.hpp"
#include "pages/bates_page.hpp"
#include "pages/rename_page.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"
#include "user_input.hpp"
#include "wait_until.hpp"

namespace numdesk {
namespace {

using testing::ForgetShellValues;
using testing::MessageBoxAnswer;
using testing::RecordingStateFiles;
using testing::WaitFor;

const std::vector<int> kSampleRadios = {1051, 1052, 1056, 1057, 1058, 1059, 1060, 1061};
const std::string kFirst = "[no-bates-number][first-bates:000001]";
const std::string kRange = kFirst + "-[last-bates:000002]";

// The top-level window the page sends its navigation commands to.
class CommandRecorder : public QWidget {
 public:
  bool event(QEvent* event) override {
    if (event->type() != kCommandEventType) return QWidget::event(event);
    commands.push_back(static_cast<CommandEvent*>(event)->id());
    return true;
  }
  std::vector<int> commands;
};

class RenamePage : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = new CRenamePage(&window_);
    page_->SetBatesPage(&bates_);
    window_.resize(page_->sizeHint());
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    QApplication::processEvents();
  }

  // The choices rebuilt from a new starting number, as before a run.
  void ShowWithStartingNumber(const QString& text) {
    bates_.SetNumberText(text);
    page_->Apply();
  }
  QAbstractButton* Radio(int id) const { return FindControlAs<QAbstractButton>(page_, id); }
  QPlainTextEdit* Box(int id) const { return FindControlAs<QPlainTextEdit>(page_, id); }
  void Click(int id) const { numdesk_test::ClickIndicator(Radio(id)); }
  // Replaces the box's text by typing, as the user does.
  void Type(int box_id, const QString& text) const {
    QPlainTextEdit* box = Box(box_id);
    box->setFocus(Qt::MouseFocusReason);
    numdesk_test::ReplaceTextByKeys(box, text);
  }
  std::vector<int> Checked() const {
    std::vector<int> checked;
    for (int id = 1050; id <= 1061; ++id)
      if (Radio(id) != nullptr && Radio(id)->isChecked()) checked.push_back(id);
    return checked;
  }
  std::map<int, QString> VisibleCaptions() const {
    std::map<int, QString> captions;
    for (int id : kSampleRadios)
      if (Radio(id)->isVisibleTo(page_)) captions[id] = Radio(id)->text();
    return captions;
  }

  CommandRecorder window_;
  CBatesPage bates_;
  CRenamePage* page_ = nullptr;
};

TEST_F(RenamePage, TheStartingNumberDecidesWhichChoicesShowAndWhatTheySay) {
  struct Case {
    QString bates_text;
    std::map<int, QString> captions;
  };
  const std::vector<Case> cases = {
      // The number alone on its line: no text around it to offer.
      {"Halvik vs. Halvik\r\n000001",
       {{1051, "000001"}, {1056, "000001"}, {1057, "000001-000002"}}},
      {"Halvik vs. Halvik 000001",
       {{1051, "000001"},
        {1052, "Halvik vs. Halvik 000001"},
        {1056, "000001"},
        {1057, "000001-000002"},
        {1058, "Halvik vs. Halvik 000001"},
        {1059, "Halvik vs. Halvik 000001-000002"},
        {1060, "000001 Halvik vs. Halvik "},
        {1061, "000001-000002 Halvik vs. Halvik "}}},
      // "&" shows as itself; ':' may label a page but not name a file.
      {"Smith & Jones: A000100",
       {{1051, "000100"},
        {1052, "Smith && Jones: A000100"},
        {1056, "000100"},
        {1057, "000100-000101"},
        {1058, "Smith && Jones A000100"},
        {1059, "Smith && Jones A000100-000101"},
        {1060, "000100 Smith && Jones A "},
        {1061, "000100-000101 Smith && Jones A "}}},
      // A code's own width and value.
      {"[bates-number:0050]", {{1051, "0050"}, {1056, "0050"}, {1057, "0050-0051"}}},
      // No Bates number: nothing but the boxes' own choices.
      {"[file-name]", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    ShowWithStartingNumber(c.bates_text);
    EXPECT_EQ(VisibleCaptions(), c.captions) << c.bates_text.toStdString();
    EXPECT_TRUE(Radio(1050)->isVisible() && Radio(1055)->isVisible());
  }
}

// The page rebuilds its choices once it is shown, from the starting number as it is then.
// Outside advanced mode no pattern box shows: under "Rename the pages like this:" and "Rename
// the documents like this:" stands what the current choice gives, as its radio button says it.
TEST_F(RenamePage, OutsideAdvancedModeEachLikeThisShowsWhatTheChoiceGives) {
  page_->SetAdvanced(false);
  ShowWithStartingNumber("Smith & Jones: A000100");
  const auto shown = [&](int id) {
    const auto* example = FindControlAs<QLabel>(page_, id);
    return example != nullptr && example->isVisibleTo(page_) ? example->text() : QString();
  };
  struct Set {
    int heading;
    int example;
    int box;
    int radio;
    QString keep;
    QString chosen;
  };
  const std::vector<Set> sets = {
      {1083, 1085, 1080, 1052, "The pages keep their labels.", "Smith & Jones: A000100"},
      {1084, 1086, 1081, 1059, "The documents keep their names.", "Smith & Jones A000100-000101"}};
  for (const Set& set : sets) {
    const QWidget* heading = FindControl(page_, set.heading);
    EXPECT_TRUE(heading->isVisibleTo(page_));
    EXPECT_FALSE(Box(set.box)->isVisibleTo(page_));
    EXPECT_EQ(shown(set.example), set.keep);
    const QWidget* example = FindControl(page_, set.example);
    EXPECT_GE(example->y(), heading->geometry().bottom()) << "under its heading";
    EXPECT_LE(example->geometry().bottom(), Box(set.box)->geometry().bottom());
    Click(set.radio);
    EXPECT_EQ(shown(set.example), set.chosen);
  }
  // A starting number that no longer offers the choice puts the kept names back.
  ShowWithStartingNumber("000001");
  EXPECT_EQ(shown(1085), "The pages keep their labels.");
  EXPECT_EQ(shown(1086), "The documents keep their names.");

  // In advanced mode the boxes show the patterns in the examples' place.
  page_->SetAdvanced(true);
  for (const Set& set : sets) {
    EXPECT_EQ(shown(set.example), QString());
    EXPECT_TRUE(Box(set.box)->isVisibleTo(page_));
  }
}

TEST_F(RenamePage, ShowingThePageRebuildsItsChoices) {
  page_->hide();
  bates_.SetNumberText("Halvik vs. Halvik 000042");
  page_->show();
  EXPECT_EQ(Radio(1057)->text(), "000001-000002") << "not yet: the message is posted";
  QApplication::processEvents();
  EXPECT_EQ(Radio(1057)->text(), "000042-000043");
  EXPECT_EQ(Radio(1058)->text(), "Halvik vs. Halvik 000042");
}

// With "&" doubled no letter of the caption becomes a mnemonic that clicks the button.
TEST_F(RenamePage, AnAmpersandInTheStartingNumberIsNoMnemonic) {
  ShowWithStartingNumber("Smith &Jones 000001");
  ASSERT_TRUE(Radio(1052)->isVisible());
  Radio(1050)->setFocus();
  QTest::keyClick(page_, Qt::Key_J, Qt::AltModifier);
  // A mnemonic would take the focus (several buttons share it) or click after an animation.
  numdesk_test::RunEventLoopFor(std::chrono::milliseconds(300));
  EXPECT_EQ(QApplication::focusWidget(), Radio(1050));
  EXPECT_EQ(Checked(), (std::vector<int>{1050, 1055}));
}

// Space chooses the focused button; a second click leaves the choice as it is.
TEST_F(RenamePage, KeysAndClicksChooseWithinAFrame) {
  ShowWithStartingNumber("Halvik vs. Halvik 000001");
  Radio(1057)->setFocus();
  QTest::keyClick(Radio(1057), Qt::Key_Space);
  EXPECT_EQ(Checked(), (std::vector<int>{1050, 1057}));
  EXPECT_EQ(page_->GetDocumentPattern(), kRange);
  for (int i = 0; i < 2; ++i) {
    Click(1051);
    EXPECT_EQ(Checked(), (std::vector<int>{1051, 1057}));
    EXPECT_EQ(page_->GetPagePattern(), "000001");
  }
}

TEST_F(RenamePage, AChoiceThatGoesAwayLeavesItsRadioButtonForDontRename) {
  ShowWithStartingNumber("Halvik vs. Halvik 000001");
  Click(1052);
  Click(1059);
  ASSERT_EQ(Checked(), (std::vector<int>{1052, 1059}));
  ASSERT_TRUE(Radio(1059)->hasFocus());

  ShowWithStartingNumber("Halvik vs. Halvik\r\n000001");
  EXPECT_EQ(Checked(), (std::vector<int>{1050, 1055}));
  EXPECT_EQ(page_->GetPagePattern(), "");
  EXPECT_EQ(page_->GetDocumentPattern(), "");
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(focused->isVisible()) << "the focus left the hidden button";

  // A choice still offered keeps its button and takes the new pattern.
  Click(1057);
  ShowWithStartingNumber("Box 12 B000007");
  EXPECT_EQ(Checked(), (std::vector<int>{1050, 1057}));
  EXPECT_EQ(page_->GetDocumentPattern(),
            "[no-bates-number][first-bates:000007]-[last-bates:000008]");
  EXPECT_EQ(Box(1081)->toPlainText().toStdString(), page_->GetDocumentPattern());
}

TEST_F(RenamePage, TypingMakesThePatternAndAClickPutsAChoiceBack) {
  page_->SetAdvanced(true);
  ShowWithStartingNumber("Halvik vs. Halvik 000001");
  Click(1058);
  Type(1081, " [file-name] x ");
  EXPECT_EQ(Checked(), (std::vector<int>{1050}));
  EXPECT_EQ(page_->GetDocumentPattern(), "[file-name] x");
  Type(1080, "P[page-number]");
  EXPECT_EQ(Checked(), std::vector<int>{});
  EXPECT_EQ(page_->GetPagePattern(), "P[page-number]");

  Click(1057);
  EXPECT_EQ(Box(1081)->toPlainText().toStdString(), kRange);
  EXPECT_EQ(page_->GetDocumentPattern(), kRange);
  EXPECT_EQ(page_->GetPagePattern(), "P[page-number]") << "the other set keeps its pattern";
  Click(1051);
  EXPECT_EQ(Box(1080)->toPlainText(), "000001");
  EXPECT_EQ(Checked(), (std::vector<int>{1051, 1057}));

  // Showing the page again keeps a typed pattern as it is.
  Type(1081, "[doc-number]");
  ShowWithStartingNumber("ABC000005");
  EXPECT_EQ(Checked(), (std::vector<int>{1051}));
  EXPECT_EQ(Box(1081)->toPlainText(), "[doc-number]");
  EXPECT_EQ(page_->GetPagePattern(), "000005");
}

TEST_F(RenamePage, NextChecksTheDocumentNamePattern) {
  page_->SetAdvanced(true);
  ShowWithStartingNumber("Halvik vs. Halvik 000001");
  struct Case {
    QString box;
    QString refusal;  // empty when the pattern passes
  };
  const QString no_code = "The file name must have a page number or [file-name] code.";
  const std::vector<Case> cases = {
      {"A:B [file-name]", "File names cannot contain the : character."},
      {"[bates-number] <x>", "File names cannot contain the < character."},
      {"[page-number]", no_code},
      {"[no-bates-number]", no_code},
      {"Smith", no_code},
      {"", ""},
      {"   ", ""},
      {"[file-name] [page-count]", ""},
      {"a:b[last-bates]", "File names cannot contain the : character."},
  };
  for (const Case& c : cases) {
    Type(1081, c.box);
    Radio(1050)->setFocus();
    window_.commands.clear();
    MessageBoxAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(page_->Control(1003), Qt::LeftButton);
    QApplication::processEvents();
    if (c.refusal.isEmpty()) {
      EXPECT_EQ(answer.shown(), 0) << c.box.toStdString();
      EXPECT_EQ(window_.commands, std::vector<int>{kIdNextPage}) << c.box.toStdString();
      continue;
    }
    EXPECT_EQ(answer.shown(), 1) << c.box.toStdString();
    EXPECT_EQ(answer.text(), c.refusal);
    EXPECT_EQ(answer.title(), "Can't rename files.");
    EXPECT_EQ(answer.icon(), QMessageBox::Warning);
    EXPECT_TRUE(window_.commands.empty()) << c.box.toStdString();
    // The window's focus control: the message box may keep the window from being active.
    EXPECT_TRUE(WaitFor([&] { return window_.focusWidget() == Box(1081); })) << c.box.toStdString();
  }
  // The page-label box is not checked.
  Type(1080, "a:b");
  Type(1081, "");
  window_.commands.clear();
  QTest::mouseClick(page_->Control(1003), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(window_.commands, std::vector<int>{kIdNextPage});
  EXPECT_TRUE(page_->Validate());
  QTest::mouseClick(page_->Control(1022), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(window_.commands, (std::vector<int>{kIdNextPage, kIdPreviousPage}));
  // The wizard's own commands pass through unchecked.
  Type(1081, "a:b");
  window_.commands.clear();
  PostCommand(page_, kIdNextPage);
  PostCommand(page_, kIdPreviousPage);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(window_.commands, (std::vector<int>{kIdNextPage, kIdPreviousPage}));
}

TEST_F(RenamePage, LeavingAdvancedModeDropsTheTypedPattern) {
  page_->SetAdvanced(true);
  ShowWithStartingNumber("Halvik vs. Halvik 000001");
  Click(1052);
  Type(1081, "[file-name] B");
  ASSERT_TRUE(Box(1081)->hasFocus());
  page_->SetAdvanced(false);
  EXPECT_EQ(Checked(), (std::vector<int>{1052, 1055}));
  EXPECT_EQ(page_->GetDocumentPattern(), "");
  EXPECT_EQ(page_->GetPagePattern(), "Halvik vs. Halvik 000001");
  EXPECT_FALSE(Box(1080)->isVisible());
  EXPECT_FALSE(Box(1081)->isVisible());
  EXPECT_TRUE(page_->Control(1084)->isVisible());
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(QApplication::focusWidget()->isVisible());
  EXPECT_EQ(page_->SaveJson()["RenameDocCustom"], "[file-name] B") << "kept for advanced mode";
}

// A no-break space is read as typed: the starting number's offers the choices built from it,
// and one typed in a pattern box is the pattern used, as it is the one saved.
TEST_F(RenamePage, ANoBreakSpaceIsReadAsTyped) {
  page_->SetAdvanced(true);
  const QChar no_break(0x00A0);
  const QString number = QStringLiteral("Case") + no_break + "000001";
  ShowWithStartingNumber(number);
  EXPECT_EQ(Radio(1058)->text(), number);
  Click(1052);
  EXPECT_EQ(page_->GetPagePattern(),
            "Case\xC2\xA0"
            "000001");
  Type(1081, QStringLiteral("[file-name]"));
  numdesk_test::TypeCharacter(Box(1081), no_break);
  QTest::keyClicks(Box(1081), QStringLiteral("x"));
  EXPECT_EQ(page_->GetDocumentPattern(), "[file-name]\xC2\xA0x");
  EXPECT_EQ(page_->SaveJson()["RenameDocCustom"], "[file-name]\xC2\xA0x");
}

// Enter adds no line break to a pattern box, and pasted lines are joined: a break there would
// be out of sight in the one-line box, yet reach the page labels and the names.
// Tab and Shift+Tab move the focus out of both pattern boxes; a tab character would be saved
// into the pattern and change the names.
TEST_F(RenamePage, TabAndShiftTabMoveTheFocusOutOfThePatternBoxes) {
  page_->SetAdvanced(true);
  for (const int id : {1080, 1081}) {
    SCOPED_TRACE(id);
    Type(id, QStringLiteral("[first-bates] [file-name]"));
    QPlainTextEdit* box = Box(id);
    ASSERT_TRUE(WaitFor([&] { return box->hasFocus(); }));
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return window_.focusWidget() != box; }));
    QTest::keyClick(window_.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(WaitFor([&] { return window_.focusWidget() == box; }));
    EXPECT_EQ(box->toPlainText(), "[first-bates] [file-name]");
  }
  EXPECT_EQ(page_->GetPagePattern(), "[first-bates] [file-name]");
  EXPECT_EQ(page_->GetDocumentPattern(), "[first-bates] [file-name]");
}

TEST_F(RenamePage, PatternBoxesKeepToOneLine) {
  page_->SetAdvanced(true);
  ShowWithStartingNumber("ABC000001");
  for (int id : {1080, 1081}) {
    SCOPED_TRACE(id);
    Type(id, "[file-name]\nx");
    QTest::keyClick(Box(id), Qt::Key_Enter);
    QTest::keyClick(Box(id), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Box(id)->toPlainText(), "[file-name]x");
    QApplication::clipboard()->setText(" A\r\n  [doc-number]\nB");
    QTest::keyClick(Box(id), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Box(id)->toPlainText(), "[file-name]x A [doc-number] B");
    EXPECT_EQ(Box(id)->document()->blockCount(), 1);
  }
  EXPECT_EQ(page_->GetPagePattern(), "[file-name]x A [doc-number] B");
  EXPECT_EQ(page_->GetDocumentPattern(), "[file-name]x A [doc-number] B");
}

TEST_F(RenamePage, StateRoundTrips) {
  page_->SetAdvanced(true);
  ShowWithStartingNumber("Halvik vs. Halvik 000001");
  Click(1057);
  Click(1052);
  const nlohmann::json chosen = page_->SaveJson();
  // Nothing typed yet: no pattern of the user's own to keep.
  EXPECT_EQ(
      chosen,
      (nlohmann::json{
          {"RenameDoc", 2}, {"RenamePage", 2}, {"RenameDocCustom", ""}, {"RenamePageCustom", ""}}));
  Type(1081, "[doc-number] [file-name]");
  Type(1080, "P[page-number]");
  const nlohmann::json typed = page_->SaveJson();
  EXPECT_EQ(typed, (nlohmann::json{{"RenameDoc", 7},
                                   {"RenamePage", 3},
                                   {"RenameDocCustom", "[doc-number] [file-name]"},
                                   {"RenamePageCustom", "P[page-number]"}}));
  // A click on a choice keeps the typed pattern in the state.
  Click(1056);
  EXPECT_EQ(page_->SaveJson()["RenameDocCustom"], "[doc-number] [file-name]");

  for (const nlohmann::json& saved : {chosen, typed}) {
    CRenamePage loaded;
    loaded.SetBatesPage(&bates_);
    loaded.SetAdvanced(true);
    loaded.LoadJson(saved);
    loaded.Apply();
    EXPECT_EQ(loaded.SaveJson(), saved);
  }
  CRenamePage loaded;
  loaded.SetBatesPage(&bates_);
  loaded.SetAdvanced(true);
  loaded.LoadJson(typed);
  EXPECT_EQ(loaded.GetDocumentPattern(), "[doc-number] [file-name]");
  EXPECT_EQ(loaded.GetPagePattern(), "P[page-number]");

  // An index that no choice has selects nothing.
  nlohmann::json unknown = chosen;
  unknown["RenameDoc"] = 9;
  unknown["RenamePage"] = -1;
  CRenamePage kept;
  kept.SetBatesPage(&bates_);
  kept.LoadJson(unknown);
  kept.Apply();
  EXPECT_TRUE(FindControlAs<QAbstractButton>(&kept, 1055)->isChecked());
  EXPECT_TRUE(FindControlAs<QAbstractButton>(&kept, 1050)->isChecked());
  EXPECT_EQ(kept.SaveJson()["RenameDoc"], 0);
}

// A typed pattern that the user could neither see nor change would rename behind their back;
// it stays in the state for advanced mode.
TEST_F(RenamePage, ATypedPatternLoadedOutsideAdvancedModeIsNotUsedButKept) {
  const nlohmann::json saved = {{"RenameDoc", 7},
                                {"RenamePage", 3},
                                {"RenameDocCustom", "[file-name] B"},
                                {"RenamePageCustom", "P[page-number]"}};
  page_->LoadJson(saved);
  EXPECT_EQ(Checked(), (std::vector<int>{1050, 1055}));
  EXPECT_EQ(page_->GetDocumentPattern(), "");
  EXPECT_EQ(page_->GetPagePattern(), "");
  const nlohmann::json kept = {{"RenameDoc", 0},
                               {"RenamePage", 0},
                               {"RenameDocCustom", "[file-name] B"},
                               {"RenamePageCustom", "P[page-number]"}};
  EXPECT_EQ(page_->SaveJson(), kept);
  page_->SetAdvanced(true);
  EXPECT_EQ(page_->SaveJson(), kept) << "until the user writes another";
}

// In the main window: the starting number typed on the Bates page reaches the Rename page's
// buttons when the user gets there, and the page's buttons and keys move through the wizard.
TEST(RenameInTheWizard, TheTypedStartingNumberAndTheWayOn) {
  ForgetShellValues();
  numerel_test::TempDir folder;
  auto record = std::make_shared<RecordingStateFiles::Record>();
  record->settings_path = QString::fromStdString((folder.path() / "Numerel4.settings").string());
  VersionInfo version;
  CMainFrame frame(version, [] {});
  frame.view().SetStateFiles(std::make_unique<RecordingStateFiles>(record));
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  const auto on_tab = [&](int tab) {
    return WaitFor([&] { return frame.view().CurrentTab() == tab; });
  };

  PostCommand(&frame, kIdShowBates);
  ASSERT_TRUE(on_tab(CChildView::kBatesTab));
  QWidget* number = frame.view().bates_page().Control(1010);
  number->setFocus();
  QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(number, "Case 7 ");
  QTest::keyClick(number, Qt::Key_Return);
  QTest::keyClicks(number, "Doe & Roe 000300");
  for (int i = 0; i < 2; ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_TRUE(on_tab(CChildView::kRenameTab));

  CRenamePage& page = frame.view().rename_page();
  const auto radio = [&](int id) { return FindControlAs<QAbstractButton>(&page, id); };
  ASSERT_TRUE(WaitFor([&] { return radio(1059)->text() == "Doe && Roe 000300-000301"; }))
      << radio(1059)->text().toStdString();
  EXPECT_EQ(radio(1052)->text(), "Doe && Roe 000300");
  numdesk_test::ClickIndicator(radio(1058));
  EXPECT_EQ(page.GetDocumentPattern(), "Doe & Roe [no-bates-number][first-bates:000300]");

  // In a pattern box Enter and Ctrl+A are the box's own keys; Enter adds no line break.
  page.SetAdvanced(true);
  auto* box = FindControlAs<QPlainTextEdit>(&page, 1081);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, "[file-name]");
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, "x");
  QApplication::processEvents();
  EXPECT_EQ(frame.view().CurrentTab(), CChildView::kRenameTab);
  EXPECT_EQ(page.GetDocumentPattern(), "[file-name]x");
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, "[file-name] ");
  EXPECT_EQ(page.GetDocumentPattern(), "[file-name]");

  QTest::mouseClick(page.Control(1003), Qt::LeftButton);
  ASSERT_TRUE(on_tab(CChildView::kRunTab));
  const auto ctrl_tab = [](bool shift) {
    QTest::keyClick(QApplication::focusWidget(), shift ? Qt::Key_Backtab : Qt::Key_Tab,
                    shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
  };
  ctrl_tab(true);
  ASSERT_TRUE(on_tab(CChildView::kRenameTab));
  ASSERT_TRUE(page.isAncestorOf(QApplication::focusWidget()));
  ctrl_tab(false);
  ASSERT_TRUE(on_tab(CChildView::kRunTab));
  ctrl_tab(true);
  ASSERT_TRUE(on_tab(CChildView::kRenameTab));
  QTest::mouseClick(page.Control(1022), Qt::LeftButton);
  ASSERT_TRUE(on_tab(CChildView::kDocumentsTab));

  frame.close();
  EXPECT_TRUE(WaitFor([&] { return !frame.isVisible(); }));
}

}  // namespace
}  // namespace numdesk
