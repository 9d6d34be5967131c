// The binder on real widgets: what the user types, ticks and picks reaches the file, and what a
// file holds reaches the controls, as a dialog's controls would take it.
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "numerel_test/temp_dir.hpp"
#include "settings/bound_controls.hpp"
#include "settings/local_path.hpp"
#include "state_pages_fixture.hpp"

namespace numdesk::test_pages {
namespace {

// Shows the bates and run pages of StatePagesFixture and waits until each is exposed, so that the
// key and mouse clicks below go to visible widgets.
class DialogJsonBinderTest : public testing::Test {
 protected:
  void SetUp() override {
    for (QWidget* page :
         {static_cast<QWidget*>(&wizard.bates), static_cast<QWidget*>(&wizard.run)}) {
      page->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    }
  }

  // Activates the control's window and focuses the control before typing, as a user's typing would
  // reach it.
  void Type(QWidget& control, const QString& text) {
    control.activateWindow();
    control.setFocus();
    QTest::keyClicks(&control, text);
  }

  // Writes the state of all the pages to typed.nmv4 in the temporary folder and returns the file's
  // bytes, so tests compare the exact text stored.
  std::string Saved() {
    const fs::path file = dir.path() / "typed.nmv4";
    WriteStateDocument(wizard.pages, PathText(file));
    return read_file(file);
  }

  StatePagesFixture wizard;
  TempDir dir;
};

TEST_F(DialogJsonBinderTest, WhatTheUserTypesTicksAndPicksIsWhatTheFileHolds) {
  auto& distance = ControlOf<QLineEdit>(wizard.bates, 1011);
  // Selecting all first makes the typed text replace the control's current value rather than add
  // to it.
  distance.selectAll();
  Type(distance, "0.35");

  // A starting number typed on two lines is stored with CR LF between them.
  auto& number = ControlOf<QPlainTextEdit>(wizard.bates, 1010);
  number.selectAll();
  Type(number, "Smith & Sons");
  QTest::keyClick(&number, Qt::Key_Return);
  QTest::keyClicks(&number, QString::fromUtf8("\u00c9-000042"));

  auto& dodge = ControlOf<QCheckBox>(wizard.bates, 1015);
  dodge.setFocus();
  QTest::keyClick(&dodge, Qt::Key_Space);

  auto& location = ControlOf<QComboBox>(wizard.bates, 1021);
  location.setFocus();
  // Two Down presses move the selection two entries on; the expected file holds Location 2.
  QTest::keyClick(&location, Qt::Key_Down);
  QTest::keyClick(&location, Qt::Key_Down);

  // Clicking button 1020 makes CreateLabels the only true action in the expected file.
  QTest::mouseClick(&ControlOf<QRadioButton>(wizard.run, 1020), Qt::LeftButton);

  EXPECT_EQ(Saved(),
            "{\"Bates\":{\"Distance\":\"0.35\",\"DoAlternate\":false,\"DoNumberDodge\":true,"
            "\"FontName\":0,\"FontSize\":\"10\",\"Location\":2,"
            "\"NumberText\":\"Smith & Sons\\r\\n\u00c9-000042\"},\"List\":[],"
            "\"Rename\":{\"RenameDoc\":0,\"RenameDocCustom\":\"\",\"RenamePage\":0,"
            "\"RenamePageCustom\":\"\"},\"Run\":{\"AddBates\":false,\"CSV\":\"\","
            "\"CreateLabels\":true,\"Log\":\"\",\"SheetCombo\":0,\"StampFirstPages\":false,"
            "\"UndoBates\":false}}");
}

// A loaded state may check any set of action buttons, as a dialog's check calls do; a click
// afterwards still makes one of them the only choice.
TEST_F(DialogJsonBinderTest, RadioButtonsTakeTheirStoredStatesOneByOne) {
  // Button ids and keys pair by index: 1018 with AddBates, 1019 with UndoBates, 1020 with
  // CreateLabels, 1088 with StampFirstPages.
  const int actions[] = {1018, 1019, 1020, 1088};
  const char* keys[] = {"AddBates", "UndoBates", "CreateLabels", "StampFirstPages"};
  struct Case {
    const char* name;
    std::array<bool, 4> checked;
  };
  const Case cases[] = {
      {"two", {true, false, false, true}},
      {"none", {false, false, false, false}},
      {"undo", {false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The other run members are included so that SaveJson can return exactly the loaded object.
    json member = {{"Log", ""}, {"SheetCombo", 0}, {"CSV", ""}};
    for (int i = 0; i < 4; ++i) member[keys[i]] = c.checked[i];
    wizard.run.LoadJson(member);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(ControlOf<QRadioButton>(wizard.run, actions[i]).isChecked(), c.checked[i])
          << keys[i];
    EXPECT_EQ(wizard.run.SaveJson(), member);
  }
  // After the last case only UndoBates is checked; one click leaves CreateLabels as the sole true
  // key.
  QTest::mouseClick(&ControlOf<QRadioButton>(wizard.run, 1020), Qt::LeftButton);
  const json saved = wizard.run.SaveJson();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(saved[keys[i]], actions[i] == 1020) << keys[i];
}

TEST_F(DialogJsonBinderTest, ComboIndexesAsTheLibraryConvertsThemAndNoneOutsideTheList) {
  struct Case {
    json stored;
    int selected;
  };
  // Fractions are cut toward zero (2.9 gives 2, -0.5 gives 0); 11 is the last index the list
  // accepts, and 12, negative, huge or unsigned-maximum values select nothing and save as -1.
  const Case cases[] = {
      {11, 11},    {0, 0},       {12, -1},
      {-1, -1},    {2.9, 2},     {-0.5, 0},
      {1e300, -1}, {-1e300, -1}, {std::numeric_limits<std::uint64_t>::max(), -1},
  };
  auto& fonts = ControlOf<QComboBox>(wizard.bates, 1012);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    // Starting from index 5 shows that a refused value clears an earlier selection instead of
    // keeping it.
    fonts.setCurrentIndex(5);
    DialogJsonBinder loader(wizard.bates.controls, json{{"FontName", c.stored}});
    loader.LoadCombo(1012, "FontName");
    EXPECT_EQ(fonts.currentIndex(), c.selected);
    DialogJsonBinder saver(wizard.bates.controls);
    saver.SaveCombo(1012, "FontName");
    EXPECT_EQ(saver.value(), json({{"FontName", c.selected}}));
  }
  // A number written as a string is not converted: loading it throws json::type_error.
  DialogJsonBinder text(wizard.bates.controls, json{{"FontName", "2"}});
  EXPECT_THROW(text.LoadCombo(1012, "FontName"), json::type_error);
}

// Pattern boxes and the log keep every character; their line breaks, however written, are
// stored as CR LF.
TEST_F(DialogJsonBinderTest, BoxTextsKeepTheirCharactersAndStoreLineBreaksAsCrLf) {
  struct Case {
    std::string stored;
    std::string saved;
  };
  // A lone LF or CR becomes CR LF, other characters stay as they are, and an invalid byte comes
  // back as the replacement character.
  const Case cases[] = {
      {"a\r\nb", "a\r\nb"},
      {"a\nb\rc", "a\r\nb\r\nc"},
      {"\r\n", "\r\n"},
      // The line separator of Shift+Enter.
      {"a\xe2\x80\xa8"
       "b",
       "a\r\nb"},
      {"no\xc2\xa0"
       "break \xf0\x9f\x98\x80\ttab",
       "no\xc2\xa0"
       "break \xf0\x9f\x98\x80\ttab"},
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    DialogJsonBinder loader(wizard.run.controls, json{{"Log", c.stored}});
    loader.LoadText(1017, "Log");
    // Both loads fill control 1017; the saver then reads that one control both as text and as rich
    // text, so the two saved values must agree.
    loader.LoadRichText(1017, "Log");
    DialogJsonBinder saver(wizard.run.controls);
    saver.SaveText(1017, "Log");
    saver.SaveRichText(1017, "Pattern");
    EXPECT_EQ(saver.value()["Log"], c.saved);
    EXPECT_EQ(saver.value()["Pattern"], c.saved);
  }
}

TEST_F(DialogJsonBinderTest, StringMembersAreCopiedAsTheyAre) {
  // Starting with "before" shows that LoadString replaces the string.
  std::string csv = "before";
  DialogJsonBinder loader(wizard.run.controls,
                          json{{"CSV", "\"Name\",\"Pages\"\r\nZo\xc3\xab,3\r\n"}});
  loader.LoadString(csv, "CSV");
  EXPECT_EQ(csv, "\"Name\",\"Pages\"\r\nZo\xc3\xab,3\r\n");
  DialogJsonBinder saver(wizard.run.controls);
  saver.SaveString(csv, "CSV");
  EXPECT_EQ(saver.value(), json({{"CSV", csv}}));

  // A number under CSV throws, and the string keeps the value of the earlier load.
  DialogJsonBinder wrong(wizard.run.controls, json{{"CSV", 3}});
  EXPECT_THROW(wrong.LoadString(csv, "CSV"), json::type_error);
  EXPECT_EQ(csv, "\"Name\",\"Pages\"\r\nZo\xc3\xab,3\r\n");
}

TEST_F(DialogJsonBinderTest, AControlThatThePageLacksIsAProgrammingError) {
  // 4242 is on no page; 1012 is a combo box and 1011 a line edit, so none of the three can take
  // the asked kind of value.
  DialogJsonBinder binder(wizard.bates.controls, json{{"Key", true}});
  EXPECT_THROW(binder.LoadCheck(4242, "Key"), std::logic_error);
  // A combo box is no button.
  EXPECT_THROW(binder.LoadCheck(1012, "Key"), std::logic_error);
  EXPECT_THROW(binder.SaveRichText(1011, "Key"), std::logic_error);
}

}  // namespace
}  // namespace numdesk::test_pages
