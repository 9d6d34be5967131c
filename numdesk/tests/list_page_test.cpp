// The document list page's own commands, driven as a user drives them: keys, buttons, header
// clicks and the rename notices that runs post. No engine is needed: rows are entered as given.
#include <QAbstractButton>
#include <QDesktopServices>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QRegularExpression>
#include <QToolTip>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/list_control_with_tip.hpp"
#include "pages/list_page.hpp"
#include "shell_fixture.hpp"
#include "transfer/desktop_open.hpp"
#include "runs/run_document.hpp"
#include "settings/local_path.hpp"
#include "settings/registry.hpp"
#include "messages/app_messages.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"

namespace numdesk::testing {

// What the desktop was asked to open.
class OpenedUrls {
 public:
  // Each URL is recorded and reported as opened, so nothing really opens; the destructor hands
  // nullptr back, so the replacement lasts exactly as long as this object.
  OpenedUrls() {
    ReplaceDesktopOpener([this](const QUrl& url) {
      urls.push_back(url);
      return true;
    });
  }
  ~OpenedUrls() { ReplaceDesktopOpener(nullptr); }
  QList<QUrl> urls;
};

namespace {

class ListPageTest : public ::testing::Test {
 protected:
  // Stored widths are deleted before the page is made, so each test starts from the page's own
  // widths and not from ones an earlier test saved.
  void SetUp() override {
    for (int column = 0; column < 3; ++column)
      GetRegistry().DeleteValue(QStringLiteral("listcol%1").arg(column));
    page = std::make_unique<CListPage>();
    page->resize(600, 420);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    beeps = std::make_unique<QSignalSpy>(page.get(), &CListPage::beeped);
  }

  CListControlWithTip* List() const { return FindControlAs<CListControlWithTip>(page.get(), 1002); }
  // Rows named by their file names, top first.
  void Fill(const QStringList& names) {
    page->Clear();
    // Filled from the last name to the first: each InsertDocument puts its row above the rows
    // already there, as the expected orders below require. An empty list inserts nothing.
    for (qsizetype i = names.size(); i-- > 0;) page->InsertDocument("/docs/" + names[i], 1);
  }
  QStringList Names() const {
    QStringList names;
    for (int row = 0; row < page->GetCount(); ++row)
      names.push_back(page->GetPath(row).mid(page->GetPath(row).lastIndexOf(u'/') + 1));
    return names;
  }
  void SelectRows(const std::vector<int>& rows) {
    // Cleared first so exactly `rows` ends up selected; an empty vector leaves no selection.
    List()->selectionModel()->clearSelection();
    for (const int row : rows)
      List()->selectionModel()->select(List()->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : List()->selectionModel()->selectedRows())
      rows.push_back(index.row());
    // Sorted because selectedRows follows the order of selection, not of the rows.
    std::ranges::sort(rows);
    return rows;
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Focused first so the key goes through the list as a user's key would.
    List()->setFocus();
    QTest::keyClick(List(), key, modifiers);
  }
  void ClickHeader(int column) {
    QHeaderView* header = List()->header();
    // The middle of the section, in the header viewport's coordinates, so the click lands on that
    // column whatever its width.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  std::unique_ptr<CListPage> page;
  std::unique_ptr<QSignalSpy> beeps;
};

TEST_F(ListPageTest, MovesShiftEverySelectedBlockOneRowAndBeepWhenNothingMoves) {
  struct Case {
    std::vector<int> selected;
    Qt::Key key;
    QStringList order;
    std::vector<int> selected_after;
    int beeps;
  };
  // With rows 1 and 3 selected, Up puts b above a and d above c, and the selection follows to 0
  // and 2; with 0, 2 and 3 selected, row 0 cannot move but the block 2 to 3 still does, so there
  // is no beep.
  const Case cases[] = {
      {{1, 3}, Qt::Key_Up, {"b", "a", "d", "c", "e"}, {0, 2}, 0},
      {{0, 1}, Qt::Key_Up, {"a", "b", "c", "d", "e"}, {0, 1}, 1},
      {{0, 2, 3}, Qt::Key_Up, {"a", "c", "d", "b", "e"}, {0, 1, 2}, 0},
      {{1, 3}, Qt::Key_Down, {"a", "c", "b", "e", "d"}, {2, 4}, 0},
      {{3, 4}, Qt::Key_Down, {"a", "b", "c", "d", "e"}, {3, 4}, 1},
      {{}, Qt::Key_Down, {"a", "b", "c", "d", "e"}, {}, 1},
  };
  for (const Case& c : cases) {
    Fill({"a", "b", "c", "d", "e"});
    SelectRows(c.selected);
    // Cleared per case, so each count belongs to a single key press.
    beeps->clear();
    Key(c.key, Qt::ControlModifier);
    EXPECT_EQ(Names(), c.order) << c.order.join(' ').toStdString();
    EXPECT_EQ(SelectedRows(), c.selected_after) << c.order.join(' ').toStdString();
    EXPECT_EQ(beeps->count(), c.beeps) << c.order.join(' ').toStdString();
  }

  // A list of one row has nowhere to move it.
  Fill({"a"});
  SelectRows({0});
  beeps->clear();
  Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(beeps->count(), 1);

  // The buttons move as the keys do.
  Fill({"a", "b", "c"});
  SelectRows({2});
  QTest::mouseClick(FindControl(page.get(), CListPage::kIdMoveUp), Qt::LeftButton);
  // Waited for rather than checked at once, as the move set off by the click may come only after
  // the click returns.
  ASSERT_TRUE(numdesk_test::WaitUntil([&] { return Names() == QStringList{"a", "c", "b"}; }));
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
}

TEST_F(ListPageTest, DeleteRemovesTheSelectedRowsAndBeepsWithoutAny) {
  Fill({"a", "b", "c", "d"});
  SelectRows({0, 2});
  // Rows 0 and 2 are a and c, which leaves b and d.
  Key(Qt::Key_Delete);
  EXPECT_EQ(Names(), (QStringList{"b", "d"}));
  EXPECT_EQ(beeps->count(), 0);

  List()->selectionModel()->clearSelection();
  Key(Qt::Key_Delete);
  EXPECT_EQ(Names(), (QStringList{"b", "d"}));
  EXPECT_EQ(beeps->count(), 1);

  SelectRows({1});
  QTest::mouseClick(FindControlAs<QAbstractButton>(page.get(), CListPage::kIdRemove),
                    Qt::LeftButton);
  EXPECT_EQ(Names(), QStringList{"b"});
}

TEST_F(ListPageTest, AHeaderClickSortsByThatColumnAndTheNextClickReverses) {
  page->InsertDocument("/docs/B1.pdf", 3);
  page->InsertDocument("/docs/c.pdf", 12);
  page->InsertDocument("/docs/a2.pdf", 5);
  // 3 + 12 + 5.
  EXPECT_EQ(page->GetTotalPages(), 20);

  // Pages compare as numbers: as text "12" would come before "3".
  ClickHeader(1);
  EXPECT_EQ(Names(), (QStringList{"B1.pdf", "a2.pdf", "c.pdf"}));
  ClickHeader(1);
  EXPECT_EQ(Names(), (QStringList{"c.pdf", "a2.pdf", "B1.pdf"}));

  // Names compare with A to Z folded: as they stand, "B1" would come before "a2".
  ClickHeader(0);
  EXPECT_EQ(Names(), (QStringList{"a2.pdf", "B1.pdf", "c.pdf"}));
  ClickHeader(0);
  EXPECT_EQ(Names(), (QStringList{"c.pdf", "B1.pdf", "a2.pdf"}));
  // The rows keep their own counts.
  EXPECT_EQ(page->GetPagesText(0), "12");
  EXPECT_EQ(page->GetPagesText(2), "5");
}

TEST_F(ListPageTest, ARenameNoticeRenamesItsRowOrTheFirstWithTheOldPath) {
  struct Case {
    std::int32_t item;
    QString old_path;
    QStringList paths;
  };
  const Case cases[] = {
      // The row the sender had.
      {1, "/docs/b.pdf", {"/docs/a.pdf", "/new/B 0001.pdf", "/docs/c.pdf"}},
      // Rows moved since: the first row with the old path, exactly.
      {0, "/docs/c.pdf", {"/docs/a.pdf", "/docs/b.pdf", "/new/B 0001.pdf"}},
      {7, "/docs/a.pdf", {"/new/B 0001.pdf", "/docs/b.pdf", "/docs/c.pdf"}},
      // No longer listed, or listed in another case: nothing changes.
      {1, "/docs/gone.pdf", {"/docs/a.pdf", "/docs/b.pdf", "/docs/c.pdf"}},
      {1, "/docs/B.pdf", {"/docs/a.pdf", "/docs/b.pdf", "/docs/c.pdf"}},
  };
  for (const Case& c : cases) {
    Fill({"a.pdf", "b.pdf", "c.pdf"});
    // The notice carries the row the sender had, the old path and the new path. In the second case
    // row 0 holds a.pdf, so the row found by its path, row 2, is renamed; row 7 does not exist at
    // all.
    PostAppMessage(
        page.get(), WM_LIST_DOCUMENT_RENAMED, 0, 0,
        std::make_unique<RenameNotice>(c.item, c.old_path.toStdU16String(), u"/new/B 0001.pdf"));
    // The notice is posted, not sent, so it must be delivered before the paths are read.
    ASSERT_TRUE(numdesk_test::DeliverPostedEvents());
    QStringList paths;
    for (int row = 0; row < page->GetCount(); ++row) paths.push_back(page->GetPath(row));
    EXPECT_EQ(paths, c.paths) << c.old_path.toStdString();
    // A rename changes only the path: every count stays the 1 that Fill gave.
    for (int row = 0; row < page->GetCount(); ++row) EXPECT_EQ(page->GetPagesText(row), "1");
  }
}

TEST_F(ListPageTest, ColumnWidthsComeFromTheRegistryAndGoBackToIt) {
  CVORegistry& registry = GetRegistry();
  registry.SetDWORD(QStringLiteral("listcol0"), 250);
  // 0x10000 + 80 is 65616, whose low 16 bits are 80; 0x10000 alone has low bits of 0.
  registry.SetDWORD(QStringLiteral("listcol1"), 0x10000 + 80);  // the low 16 bits count
  registry.SetDWORD(QStringLiteral("listcol2"), 0x10000);       // none there keeps 100
  auto stored = std::make_unique<CListPage>();
  auto* list = FindControlAs<CListControlWithTip>(stored.get(), 1002);
  EXPECT_EQ(list->columnWidth(0), 250);
  EXPECT_EQ(list->columnWidth(1), 80);
  EXPECT_EQ(list->columnWidth(2), 100);
  list->header()->resizeSection(2, 170);
  // Destroying the page writes its widths back, which the reads below show; -1 as the default
  // tells a missing value from a stored one.
  stored.reset();
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("listcol0"), -1), 250);
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("listcol1"), -1), 80);
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("listcol2"), -1), 170);
}

TEST_F(ListPageTest, EnterAndADoubleClickOpenTheFirstSelectedDocumentOnlyFromTheList) {
  OpenedUrls opened;
  const QString odd = PathText(std::filesystem::path("/docs/caf\xE9.pdf"));
  page->InsertDocument("/docs/c.pdf", 1);
  page->InsertDocument(odd, 1);
  page->InsertDocument("/docs/a b.pdf", 1);

  // The list has focus but nothing is selected, so nothing opens.
  Key(Qt::Key_Return);
  EXPECT_TRUE(opened.urls.isEmpty()) << "nothing selected";

  // Rows are a b.pdf, the odd name, c.pdf, from the top; of rows 1 and 2 only row 1, the odd name,
  // is opened.
  SelectRows({1, 2});
  Key(Qt::Key_Return);
  ASSERT_EQ(opened.urls.size(), 1);
  // The name's own bytes, not UTF-8 made of them.
  EXPECT_EQ(opened.urls[0].toEncoded(), "file:///docs/caf%E9.pdf");

  // Enter on a button opens nothing.
  auto* remove = FindControl(page.get(), CListPage::kIdRemove);
  remove->setFocus();
  QTest::keyClick(remove, Qt::Key_Return);
  EXPECT_EQ(opened.urls.size(), 1);
  EXPECT_EQ(page->GetCount(), 3);

  const QRect first = List()->visualRect(List()->model()->index(0, 0));
  // The click selects row 0, a b.pdf, and the double click opens it; toLocalFile turns its %20
  // back into a space.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
  ASSERT_EQ(opened.urls.size(), 2);
  EXPECT_EQ(opened.urls[1].toLocalFile(), "/docs/a b.pdf");
}

// The page's keys hold on controls it gains after it was made as well.
TEST_F(ListPageTest, ALaterControlOnThePageTakesThePagesKeys) {
  Fill({"a.pdf", "b.pdf", "c.pdf"});
  // The button is added after the page was made and holds the focus when the keys are pressed.
  auto* later = new QPushButton(QStringLiteral("later"), page.get());
  later->show();
  later->setFocus();
  ASSERT_TRUE(numdesk_test::WaitUntil([&] { return later->hasFocus(); }));
  SelectRows({1});
  // Row 1 is b.pdf, so a.pdf and c.pdf remain; then row 1 is c.pdf, which Ctrl+Up puts on top.
  QTest::keyClick(later, Qt::Key_Delete);
  EXPECT_EQ(Names(), QStringList({"a.pdf", "c.pdf"}));
  SelectRows({1});
  QTest::keyClick(later, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Names(), QStringList({"c.pdf", "a.pdf"}));
}

TEST_F(ListPageTest, TheIKeyAndTheInsertButtonOpenTheDocumentsFolder) {
  OpenedUrls opened;
  Key(Qt::Key_I);
  QTest::mouseClick(FindControl(page.get(), CListPage::kIdInsert), Qt::LeftButton);
  // One URL from the key and one from the button, each a folder that exists.
  ASSERT_EQ(opened.urls.size(), 2);
  for (const QUrl& url : opened.urls) {
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(std::filesystem::is_directory(url.toLocalFile().toStdString()));
  }
}

// A folder that cannot be shown is named as a folder, not as a file.
TEST_F(ListPageTest, AnInsertThatCannotOpenTheFolderNamesItAsAFolder) {
  // The opener reports failure, so the page has to tell the user.
  ReplaceDesktopOpener([](const QUrl&) { return false; });
  MessageBoxAnswer answer(QMessageBox::Ok);
  Key(Qt::Key_I);
  // Handed back right after the key press, before an ASSERT can return early with the failing
  // opener still in place.
  ReplaceDesktopOpener(nullptr);
  ASSERT_EQ(answer.shown(), 1);
  EXPECT_FALSE(answer.text().contains(QStringLiteral("The file"))) << answer.text().toStdString();
  EXPECT_TRUE(answer.text().contains(
      QRegularExpression(QStringLiteral("The folder \\S+ is in the folder /"))))
      << answer.text().toStdString();
}

// The names and folders take the width the window gives the list, the page count keeps its
// own; a name that is still cut short shows whole in a tool tip, one that fits shows none.
TEST_F(ListPageTest, ColumnsFillTheListAndACutNameShowsWhole) {
  // Sixty letters and ".pdf", too long for the name column at a width of 600.
  const QString long_name = QString(60, u'n') + QStringLiteral(".pdf");
  Fill({QStringLiteral("a.pdf"), long_name});
  CListControlWithTip* list = List();
  const auto widths = [&] {
    return std::vector<int>{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)};
  };
  for (const int page_width : {1400, 600, 1000}) {
    SCOPED_TRACE(page_width);
    page->resize(page_width, 420);
    // Columns are laid out through the event loop after a resize, so the check waits until the
    // three widths add up to the viewport's width; the stream prints them if they never do.
    ASSERT_TRUE(numdesk_test::WaitUntil([&] {
      const std::vector<int> now = widths();
      return now[0] + now[1] + now[2] == list->viewport()->width();
    })) << list->columnWidth(0)
        << " " << list->columnWidth(1) << " " << list->columnWidth(2) << " in "
        << list->viewport()->width();
    EXPECT_EQ(list->columnWidth(1), 100);
    // Two pixels allow for the remainder when the width left over is split between the two
    // columns.
    EXPECT_NEAR(list->columnWidth(0), list->columnWidth(2), 2) << "they share alike";
  }
  page->resize(600, 420);
  // Back at 600 the name column must shrink below the long name's width before its tip can be
  // asked for.
  ASSERT_TRUE(numdesk_test::WaitUntil([&] { return list->columnWidth(0) < 250; }));
  // A tool tip help event at the cell's centre, given in viewport and global coordinates as the
  // platform gives it; the text is empty when no tip shows.
  const auto tip_at = [&](int row) {
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip_at(1), long_name);
  QToolTip::hideText();
  // Hidden and waited for, so the check on row 0 cannot see row 1's tip still up.
  EXPECT_TRUE(numdesk_test::WaitUntil([] { return !QToolTip::isVisible(); }));
  EXPECT_EQ(tip_at(0), QString());
}

TEST_F(ListPageTest, TheButtonsExplainThemselvesWithTheirKeys) {
  const std::pair<int, QString> tips[] = {
      {CListPage::kIdInsert, "Insert documents into the list.  (I)"},
      {CListPage::kIdMoveUp, "Move selected documents up.  (Ctrl + Up Arrow)"},
      {CListPage::kIdMoveDown, "Move selected documents down.  (Ctrl + Down Arrow)"},
      {CListPage::kIdRemove, "Remove documents from the list.  (Delete)"},
  };
  // The id is printed with a failure so the button at fault can be told.
  for (const auto& [id, tip] : tips) EXPECT_EQ(FindControl(page.get(), id)->toolTip(), tip) << id;
}

}  // namespace
}  // namespace numdesk::testing
