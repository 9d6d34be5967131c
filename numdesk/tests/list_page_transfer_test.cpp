// Documents dropped on the list page: real drop events, real engines, and the Insert button.
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QUrl>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "checker_fixture.hpp"
#include "controls/list_control_with_tip.hpp"
#include "pages/list_page.hpp"
#include "transfer/document_mime_data.hpp"
#include "ui/control_id.hpp"

namespace numdesk::testing {
namespace {

namespace fs = std::filesystem;

class ListPageDropTest : public CheckerTest {
 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    page.SetEnginePool(*pool);
    page.resize(600, 420);
    page.show();
  }
  QWidget* Viewport() { return FindControlAs<CListControlWithTip>(&page, 1002)->viewport(); }
  // Drags `paths` over the list and drops them at `y`; whether the drop was taken.
  bool Drop(const QStringList& paths, int y) {
    const std::unique_ptr<QMimeData> offered = DocumentMimeData(paths);
    QDragEnterEvent enter(QPoint(5, y), Qt::CopyAction, offered.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, y), Qt::CopyAction, offered.get(), Qt::LeftButton, Qt::NoModifier);
    AsUser([&] { QCoreApplication::sendEvent(Viewport(), &drop); });
    return drop.isAccepted();
  }
  QStringList Rows() const {
    QStringList rows;
    for (int row = 0; row < page.GetCount(); ++row)
      rows.push_back(page.GetPath(row) + " " + page.GetPagesText(row));
    return rows;
  }

  CListPage page;
};

TEST_F(ListPageDropTest, DroppedDocumentsAreCountedAndDroppedRowsMove) {
  fs::create_directory(dir / "d");
  et::qpdf_rewrite(et::simple_pdf(2), {}, dir / "d" / "a.pdf");
  et::make_image({"-size", "20x20", "xc:red", "xc:green", "xc:blue"}, dir / "d" / "b.tif");
  et::qpdf_rewrite(et::simple_pdf(5), {}, dir / "c.pdf");
  ASSERT_TRUE(Drop({PathOf(dir / "c.pdf")}, 200));
  ASSERT_TRUE(Drop({PathOf(dir / "d")}, 200));  // below the rows: appended
  const QString a = PathOf(dir / "d" / "a.pdf"), b = PathOf(dir / "d" / "b.tif"),
                c = PathOf(dir / "c.pdf");
  EXPECT_EQ(Rows().value(0), c + " 5");
  // The folder's files in the order the file system lists them.
  for (const QString& row : Rows().mid(1))
    EXPECT_TRUE(row == a + " 2" || row == b + " 3") << row.toStdString();
  ASSERT_EQ(page.GetCount(), 3);
  EXPECT_TRUE(dialog_seen);

  // c.pdf dropped onto the last row: a move with its listed count, no engine, no dialog.
  dialog_seen = false;
  const QStringList before = Rows();
  auto* view = FindControlAs<CListControlWithTip>(&page, 1002);
  const int last_row_y = view->visualRect(view->model()->index(2, 0)).center().y();
  ASSERT_TRUE(Drop({c}, last_row_y));
  EXPECT_FALSE(dialog_seen);
  EXPECT_EQ(Rows(), (QStringList{before[1], c + " 5", before[2]}));
  EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(view->selectionModel()->selectedRows()[0].row(), 1);

  // Data that offers no documents is refused.
  QMimeData text;
  text.setText(a);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ListPageDropTest, CopiedRowsReachTheClipboardAsUrlsAndPasteMovesThem) {
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) page.InsertDocument(PathOf(dir / name), 4);
  auto* view = FindControlAs<CListControlWithTip>(&page, 1002);
  view->selectionModel()->select(view->model()->index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  page.OnCopy();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->urls().size(), 1);
  EXPECT_EQ(copied->urls()[0],
            QUrl::fromLocalFile(QString::fromStdString((dir / "c.pdf").string())));

  // Pasted at the current row: a listed row moves with its count, no dialog.
  view->selectionModel()->setCurrentIndex(view->model()->index(2, 0),
                                          QItemSelectionModel::NoUpdate);
  AsUser([&] { page.OnPaste(); });
  EXPECT_FALSE(dialog_seen);
  EXPECT_EQ(Rows(), (QStringList{PathOf(dir / "b.pdf") + " 4", PathOf(dir / "c.pdf") + " 4",
                                 PathOf(dir / "a.pdf") + " 4"}));
}

TEST_F(ListPageDropTest, InsertOpensTheDocumentsFolder) {
  std::vector<QUrl> opened;
  page.SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  QTest::mouseClick(FindControlAs<QPushButton>(&page, 1004), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].isLocalFile());
  EXPECT_TRUE(fs::is_directory(opened[0].toLocalFile().toStdString()));
}

}  // namespace
}  // namespace numdesk::testing
