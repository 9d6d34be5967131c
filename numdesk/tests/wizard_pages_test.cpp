// The five pages as the user sees them: every control fits its place without covering
// another, choices in one frame leave the other frame alone, and the controls react to keys.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pages/rename_page.hpp"
#include "pages/run_page.hpp"
#include "pages/welcome_page.hpp"
#include "ui/control_id.hpp"
#include "user_input.hpp"

namespace numdesk {
namespace {

using numdesk_test::ClickIndicator;

// Builds one of each of the five pages; only the welcome page takes the version. Each page gets a
// pageName property holding its class name, which Describe reads to name the page in failure
// messages.
std::vector<std::unique_ptr<WizardPage>> AllPages(const VersionInfo& version) {
  std::vector<std::unique_ptr<WizardPage>> pages;
  pages.push_back(std::make_unique<CWelcomePage>(version));
  pages.push_back(std::make_unique<CBatesPage>());
  pages.push_back(std::make_unique<CListPage>());
  pages.push_back(std::make_unique<CRenamePage>());
  pages.push_back(std::make_unique<CRunPage>());
  for (auto& page : pages) page->setProperty("pageName", page->metaObject()->className());
  return pages;
}

// Only direct children of the page with a non-zero ControlId count. Widgets nested inside another
// child widget, such as a group box, are not collected.
std::vector<QWidget*> ControlsOf(const QWidget& page) {
  std::vector<QWidget*> controls;
  for (QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (ControlId(child) != 0) controls.push_back(child);
  return controls;
}

// An unset pageName property converts to an empty string, so a page not built by AllPages prints
// no name.
std::string Describe(const QWidget& page, const QWidget* control) {
  return page.property("pageName").toString().toStdString() + " control " +
         std::to_string(ControlId(control));
}

// Controls that show text need the width their text takes.
TEST(WizardPages, TextsFitTheirControlsAndControlsFitThePage) {
  VersionInfo version;
  ReadVersionInfo(version);
  for (const auto& page : AllPages(version)) {
    // These pages are never shown, so the reference area is the size hint placed at the origin.
    // Each control's geometry, in page coordinates, must lie wholly inside it.
    const QRect area(QPoint(0, 0), page->sizeHint());
    for (QWidget* control : ControlsOf(*page)) {
      EXPECT_TRUE(area.contains(control->geometry())) << Describe(*page, control);
      auto* button = qobject_cast<QAbstractButton*>(control);
      // Buttons with an icon are left out. Labels and text-only buttons must be at least as wide
      // as their own size hint, or their text would be clipped.
      const bool shows_text = (button != nullptr && button->icon().isNull()) ||
                              qobject_cast<QLabel*>(control) != nullptr;
      if (shows_text) {
        EXPECT_GE(control->width(), control->sizeHint().width()) << Describe(*page, control);
      }
    }
  }
}

// Group boxes frame other controls; nothing else may cover a control that shows with it.
TEST(WizardPages, NoControlCoversAnotherThatShowsWithIt) {
  VersionInfo version;
  // The version is left empty here, unlike in the previous test.
  for (const auto& page : AllPages(version)) {
    const std::vector<QWidget*> controls = ControlsOf(*page);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        QWidget* a = controls[i];
        QWidget* b = controls[j];
        if (qobject_cast<QGroupBox*>(a) || qobject_cast<QGroupBox*>(b)) continue;
        // The page is never shown, so isVisibleTo asks whether the control would show once the
        // page does. Controls hidden until later may overlap others.
        if (!a->isVisibleTo(page.get()) || !b->isVisibleTo(page.get())) continue;
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << Describe(*page, a) << " and " << ControlId(b);
      }
    }
  }
}

TEST(WizardPages, TheDocumentListGrowsWithThePageAndItsButtonsKeepToTheRight) {
  CListPage page;
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // Geometries are read only after the page is exposed, so its layout has run.
  const QRect list = FindControl(&page, 1002)->geometry();
  const QRect insert = FindControl(&page, 1004)->geometry();
  const QRect next = FindControl(&page, 1003)->geometry();
  page.resize(page.size() + QSize(100, 60));
  // adjusted keeps the top-left corner and moves the bottom-right one, so the list grows by the
  // full 100 by 60. Control 1004 only moves right, and control 1003 keeps its gaps to the
  // bottom-right corner.
  EXPECT_EQ(FindControl(&page, 1002)->geometry(), list.adjusted(0, 0, 100, 60));
  EXPECT_EQ(FindControl(&page, 1004)->geometry(), insert.translated(100, 0));
  EXPECT_EQ(FindControl(&page, 1003)->geometry(), next.translated(100, 60));
}

TEST(WizardPages, RadioButtonsChooseWithinTheirOwnFrame) {
  CRenamePage page;
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  const auto radio = [&](int id) { return FindControlAs<QRadioButton>(&page, id); };
  EXPECT_TRUE(radio(1050)->isChecked());
  EXPECT_TRUE(radio(1055)->isChecked());
  // 1050 and 1055 start checked in separate frames. Checking 1057 clears 1055 but leaves 1050, and
  // checking 1051 later clears 1050 but leaves 1057.
  ClickIndicator(radio(1057));
  EXPECT_TRUE(radio(1057)->isChecked());
  EXPECT_FALSE(radio(1055)->isChecked());
  EXPECT_TRUE(radio(1050)->isChecked()) << "the Pages frame keeps its choice";
  ClickIndicator(radio(1051));
  EXPECT_TRUE(radio(1057)->isChecked());
  EXPECT_FALSE(radio(1050)->isChecked());
}

TEST(WizardPages, AlternatingNeedsACornerAndTheLabelPaperNeedsALabelSheet) {
  CBatesPage bates;
  bates.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bates));
  auto* location = FindControlAs<QComboBox>(&bates, 1021);
  QWidget* alternate = FindControl(&bates, 1027);
  // One expected enabled state per combo index from 0 to 5. The loop checks each index before
  // pressing Down, so the combo must start at index 0 and hold at least six items.
  const std::vector<bool> enabled = {true, false, true, true, false, true};
  location->setFocus();
  for (int index = 0; index < 6; ++index) {
    EXPECT_EQ(location->currentIndex(), index);
    EXPECT_EQ(alternate->isEnabled(), enabled[index]) << location->currentText().toStdString();
    QTest::keyClick(location, Qt::Key_Down);
  }
  // The mnemonic of "Si&ze" puts the focus into the size box.
  QTest::keyClick(&bates, Qt::Key_Z, Qt::AltModifier);
  EXPECT_TRUE(FindControl(&bates, 1014)->hasFocus());

  CRunPage run;
  run.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&run));
  QWidget* papers = FindControl(&run, 1064);
  // The paper combo starts disabled. Clicking 1020 enables it and clicking 1019 disables it again.
  EXPECT_FALSE(papers->isEnabled());
  ClickIndicator(FindControl(&run, 1020));
  EXPECT_TRUE(papers->isEnabled());
  ClickIndicator(FindControl(&run, 1019));
  EXPECT_FALSE(papers->isEnabled());
  EXPECT_EQ(qobject_cast<QComboBox*>(papers)->count(), 15);
}

TEST(WizardPages, AboutShowsNameVersionAndCopyright) {
  const VersionInfo version = {{"ProductName", "Numerel"},
                               {"ProductVersion", "1.2.3"},
                               {"LegalCopyright", "Copyright (C) Tallowmere"}};
  EXPECT_EQ(VersionText(version), "Numerel 1.2.3\r\n\r\nCopyright (C) Tallowmere");
  VersionInfo built = {{"ProductName", "kept"}};
  // ReadVersionInfo leaves an entry that is already present untouched, so the seeded ProductName
  // survives among the 12 entries. ProductVersion must equal FileVersion and be non-empty.
  ReadVersionInfo(built);
  EXPECT_EQ(built.size(), 12u);
  EXPECT_EQ(built["ProductName"], "kept") << "an entry already there is kept";
  EXPECT_FALSE(built["ProductVersion"].isEmpty());
  EXPECT_EQ(built["ProductVersion"], built["FileVersion"]);
}

}  // namespace
}  // namespace numdesk
