// The list's hint, read back from what the window system was given to show.
#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

#include "controls/list_control_with_tip.hpp"
#include "wait_until.hpp"

namespace numdesk {
namespace {

using numdesk_test::RunEventLoopFor;
using namespace std::chrono_literals;

// The window's pixels as last flushed, leftovers of earlier paints included.
QImage ShownPixels(QWidget& window) {
  // Grabbing by the window's own id gives what the window system was last handed to show, so
  // pixels left over from an earlier paint still appear; the leftover check further down depends
  // on this.
  return window.screen()->grabWindow(window.winId()).toImage();
}

// The bounding box of the pixels in `area` that differ from `background`; none when all match.
std::optional<QRect> InkIn(const QImage& image, const QRect& area, QColor background) {
  // The box stays empty until the first pixel that differs; each later one is merged in with
  // united, so the result is the smallest rectangle holding every differing pixel, with both edges
  // of `area` included.
  std::optional<QRect> box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) == background) continue;
      const QRect pixel(x, y, 1, 1);
      box = box ? box->united(pixel) : pixel;
    }
  return box;
}

TEST(CListControlWithTip, TheHintIsCentredUnderTheHeaderAndGoesWithTheFirstRow) {
  CListControlWithTip list;
  QStandardItemModel model(0, 2);
  model.setHorizontalHeaderLabels({QStringLiteral("Document"), QStringLiteral("Pages")});
  list.setModel(&model);
  list.SetHintText(QStringLiteral("Drag and drop documents and folders here."));
  list.resize(420, 240);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  RunEventLoopFor(100ms);

  // The viewport's rectangle in the list's own coordinates, the same ones the grabbed image uses.
  const QRect area(list.viewport()->mapTo(&list, QPoint(0, 0)), list.viewport()->size());
  const QColor base = list.palette().color(QPalette::Base);
  ASSERT_GT(list.header()->height(), 0);
  EXPECT_GE(area.top(), list.header()->height()) << "the area lies under the header";

  // The empty viewport holds nothing but the hint, so the ink's bounding box is the hint's box.
  const std::optional<QRect> hint = InkIn(ShownPixels(list), area, base);
  ASSERT_TRUE(hint.has_value()) << "the hint is painted";
  EXPECT_NEAR(hint->center().x(), area.center().x(), 3);
  EXPECT_NEAR(hint->center().y(), area.center().y(), 3);
  EXPECT_LT(hint->width(), area.width());

  model.appendRow(
      {new QStandardItem(QStringLiteral("a.pdf")), new QStandardItem(QStringLiteral("3"))});
  RunEventLoopFor(150ms);
  // visualRect is in viewport coordinates; moved by the area's corner, it lines up with the
  // grabbed image.
  const QRect row = list.visualRect(model.index(0, 1)).translated(area.topLeft());
  // From the first pixel under the row down to the area's last pixel: with the row's bottom at 60
  // and the area's at 200, it covers 61 to 200, a height of 140.
  const QRect below_row(area.left(), row.bottom() + 1, area.width(), area.bottom() - row.bottom());
  // Unless part of the old hint lay under the row, finding no ink there would prove nothing.
  ASSERT_TRUE(below_row.intersects(*hint));
  EXPECT_EQ(InkIn(ShownPixels(list), below_row, base), std::nullopt) << "no leftovers of the hint";

  model.removeRows(0, 1);
  RunEventLoopFor(150ms);
  // The whole box must match, not just some ink, so a hint painted only in part fails.
  EXPECT_EQ(InkIn(ShownPixels(list), area, base), hint) << "the hint is back, whole";
}

TEST(CListControlWithTip, WithoutAHintTheEmptyListPaintsAsUsual) {
  CListControlWithTip list;
  QStandardItemModel model(0, 1);
  list.setModel(&model);
  list.resize(300, 200);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  RunEventLoopFor(100ms);
  const QRect area(list.viewport()->mapTo(&list, QPoint(0, 0)), list.viewport()->size());
  EXPECT_EQ(InkIn(ShownPixels(list), area, list.palette().color(QPalette::Base)), std::nullopt);
}

}  // namespace
}  // namespace numdesk
