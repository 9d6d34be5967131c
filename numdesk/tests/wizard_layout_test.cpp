// Every page of the real wizard at the main window's opening size, at its smallest and grown, with
// advanced renaming off and on: no control that shows covers a sibling that shows, and none
// reaches past the parent it is drawn in. Group boxes frame their members; that is no cover.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "settings/registry.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

using testing::ForgetShellValues;
using testing::RecordingStateFiles;

enum class WindowSize { kOpening, kSmallest, kGrown };

struct LayoutCase {
  WindowSize size;
  bool advanced;
  const char* name;
};

void PrintTo(const LayoutCase& layout_case, std::ostream* out) { *out << layout_case.name; }

std::string Describe(const QWidget* page, const QWidget* control) {
  return std::string(page->metaObject()->className()) + " control " +
         std::to_string(ControlId(control)) + " at " +
         QStringLiteral("%1,%2 %3x%4")
             .arg(control->x())
             .arg(control->y())
             .arg(control->width())
             .arg(control->height())
             .toStdString();
}

// The page's controls that show, with the widget each is drawn in.
std::vector<QWidget*> ShownControls(const QWidget* page) {
  std::vector<QWidget*> controls;
  for (QWidget* child : page->findChildren<QWidget*>())
    if (ControlId(child) != 0 && child->isVisible()) controls.push_back(child);
  return controls;
}

bool Frames(const QWidget* outer, const QWidget* inner) {
  return qobject_cast<const QGroupBox*>(outer) != nullptr &&
         outer->geometry().contains(inner->geometry());
}

void ExpectLaidOut(const QWidget* page) {
  const std::vector<QWidget*> controls = ShownControls(page);
  ASSERT_FALSE(controls.empty()) << page->metaObject()->className();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const QWidget* a = controls[i];
    const QRect parent_area(QPoint(0, 0), a->parentWidget()->size());
    EXPECT_TRUE(parent_area.contains(a->geometry()))
        << Describe(page, a) << " is cut off by its parent, " << parent_area.width() << "x"
        << parent_area.height();
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const QWidget* b = controls[j];
      if (a->parentWidget() != b->parentWidget() || Frames(a, b) || Frames(b, a)) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << Describe(page, a) << " overlaps " << Describe(page, b);
    }
  }
}

class WizardLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WizardLayout, NoShownControlCoversAnotherOrIsCutOff) {
  ForgetShellValues();
  GetRegistry().SetDWORD(QStringLiteral("advanced_renaming"), GetParam().advanced ? 1 : 0);
  VersionInfo version;
  ReadVersionInfo(version);
  CMainFrame frame(version, nullptr);
  frame.view().SetStateFiles(
      std::make_unique<RecordingStateFiles>(std::make_shared<RecordingStateFiles::Record>()));
  if (GetParam().size == WindowSize::kSmallest) frame.resize(frame.minimumSize());
  if (GetParam().size == WindowSize::kGrown) frame.resize(frame.size() + QSize(700, 400));
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  if (GetParam().size == WindowSize::kSmallest) {
    ASSERT_EQ(frame.size(), frame.minimumSize());
  }

  auto* tabs = frame.view().findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (int tab = 0; tab < CChildView::kTabCount; ++tab) {
    ASSERT_EQ(SendAppMessage(&frame.view(), WM_VIEW_SELECT_TAB, tab), 1);
    QApplication::processEvents();
    ExpectLaidOut(tabs->widget(tab));
  }
  GetRegistry().DeleteValue(QStringLiteral("advanced_renaming"));
}

// The letter that `text` underlines, or none.
QChar Mnemonic(const QString& text) {
  for (qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size();
       at = text.indexOf(u'&', at + 2))
    if (text[at + 1] != u'&') return text[at + 1].toUpper();
  return {};
}

QString TextOf(const QWidget* control) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return {};
}

// The main window as a new user first opens it, its state kept in memory.
struct FreshFrame {
  static VersionInfo FreshVersion() {
    ForgetShellValues();
    VersionInfo version;
    ReadVersionInfo(version);
    return version;
  }
  FreshFrame() {
    frame.view().SetStateFiles(
        std::make_unique<RecordingStateFiles>(std::make_shared<RecordingStateFiles::Record>()));
  }
  VersionInfo version = FreshVersion();
  CMainFrame frame{version, nullptr};
};

// Every Alt key does one thing: on each page (its hidden buttons included, which a task shows)
// together with the menu bar, and within each menu.
TEST(WizardMnemonics, EachAltKeyIsUnderlinedOncePerPageAndPerMenu) {
  FreshFrame fresh;
  CMainFrame& frame = fresh.frame;
  std::map<QChar, QString> menu_bar;
  for (const QAction* menu : frame.menuBar()->actions()) {
    const QChar key = Mnemonic(menu->text());
    if (key.isNull()) continue;
    EXPECT_TRUE(menu_bar.emplace(key, menu->text()).second)
        << menu->text().toStdString() << " and " << menu_bar[key].toStdString();
    std::map<QChar, QString> items;
    if (menu->menu() == nullptr) continue;
    for (const QAction* item : menu->menu()->actions()) {
      const QChar item_key = Mnemonic(item->text());
      if (item_key.isNull()) continue;
      EXPECT_TRUE(items.emplace(item_key, item->text()).second)
          << item->text().toStdString() << " and " << items[item_key].toStdString();
    }
  }
  ASSERT_FALSE(menu_bar.empty());
  auto* tabs = frame.view().findChild<QTabWidget*>();
  for (int tab = 0; tab < CChildView::kTabCount; ++tab) {
    std::map<QChar, QString> keys = menu_bar;
    for (const QWidget* control : tabs->widget(tab)->findChildren<QWidget*>()) {
      if (ControlId(control) == 0) continue;
      const QString text = TextOf(control);
      const QChar key = Mnemonic(text);
      if (key.isNull()) continue;
      EXPECT_TRUE(keys.emplace(key, text).second)
          << "page " << tab << ": " << text.toStdString() << " and " << keys[key].toStdString();
    }
  }
}

// A button's gaps to the right and bottom edges of its page.
QSize GapsToCorner(const QWidget* page, const QWidget* button) {
  const QRect placed(button->mapTo(page, QPoint(0, 0)), button->size());
  return {page->width() - (placed.x() + placed.width()),
          page->height() - (placed.y() + placed.height())};
}

// The buttons at the foot of the pages' right side (Back, Next, Export and the stamp task's two)
// keep their place at the bottom right corner when the window grows, as the controls above
// them that follow the right edge do.
TEST(WizardLayoutGrown, FootButtonsKeepToTheBottomRightCorner) {
  FreshFrame fresh;
  CMainFrame& frame = fresh.frame;
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  auto* tabs = frame.view().findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);

  struct FootButton {
    int tab;
    int id;
  };
  constexpr FootButton kButtons[] = {
      {CChildView::kAboutTab, 1003},     {CChildView::kBatesTab, 1003},
      {CChildView::kBatesTab, 1079},     {CChildView::kBatesTab, 1080},
      {CChildView::kDocumentsTab, 1022}, {CChildView::kDocumentsTab, 1003},
      {CChildView::kRenameTab, 1022},    {CChildView::kRenameTab, 1003},
      {CChildView::kRunTab, 1022},       {CChildView::kRunTab, 1090},
  };
  // Each page is laid out once it shows.
  const auto gaps = [&] {
    std::vector<QSize> found;
    for (const FootButton& button : kButtons) {
      EXPECT_EQ(SendAppMessage(&frame.view(), WM_VIEW_SELECT_TAB, button.tab), 1);
      QApplication::processEvents();
      const QWidget* page = tabs->widget(button.tab);
      found.push_back(GapsToCorner(page, FindControl(page, button.id)));
    }
    return found;
  };
  const std::vector<QSize> opening = gaps();
  const QSize page_size = tabs->widget(CChildView::kRunTab)->size();

  frame.resize(frame.size() + QSize(700, 400));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return tabs->currentWidget()->width() >= page_size.width() + 600; }, 5000));
  const std::vector<QSize> grown = gaps();
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    EXPECT_EQ(grown[i], opening[i]) << "page " << kButtons[i].tab << " button " << kButtons[i].id;
    // Near the corner at all: within a button's width or two of both edges.
    EXPECT_LT(grown[i].width(), 200) << kButtons[i].id;
  }
  const QWidget* page = tabs->widget(CChildView::kRunTab);
  EXPECT_GE(page->width(), page_size.width() + 600);
  EXPECT_GE(page->height(), page_size.height() + 300);
}

std::string CaseName(const ::testing::TestParamInfo<LayoutCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(OpeningSize, WizardLayout,
                         ::testing::Values(LayoutCase{WindowSize::kOpening, false, "Basic"},
                                           LayoutCase{WindowSize::kOpening, true, "Advanced"}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(SmallestSize, WizardLayout,
                         ::testing::Values(LayoutCase{WindowSize::kSmallest, false, "Basic"},
                                           LayoutCase{WindowSize::kSmallest, true, "Advanced"}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(GrownSize, WizardLayout,
                         ::testing::Values(LayoutCase{WindowSize::kGrown, false, "Basic"},
                                           LayoutCase{WindowSize::kGrown, true, "Advanced"}),
                         CaseName);

}  // namespace
}  // namespace numdesk
