// Anchored controls when their page is resized: the arithmetic by table, then real widgets
// placed in dialog units and moved by a real resize.
#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>
#include <gtest/gtest.h>

#include <array>

#include "controls/layout_anchors.hpp"
#include "ui/control_map.hpp"
#include "ui/dialog_units.hpp"

namespace numdesk {
namespace {

TEST(LayoutAnchors, CaptureTakesGapsAndSize) {
  EXPECT_EQ(CaptureAnchor({7, 15}, {100, 50, 400, 250}, {120, 60, 220, 90}),
            (AnchorEntry{7, 15, 10, 160, 20, 180, 100, 30}));
}

TEST(LayoutAnchors, PlacesByFlags) {
  // Captured in a 300 x 200 parent: gaps left 20, top 10, right 180, bottom 160; 100 x 30.
  const WindowRect before{100, 50, 400, 250};
  const WindowRect control{120, 60, 220, 90};
  struct Case {
    unsigned flags;
    WindowRect parent;
    WindowRect expected;
  };
  const WindowRect twice{100, 50, 700, 450};  // 600 x 400: s = 2 on both axes
  const Case cases[] = {
      {15, twice, {120, 60, 520, 290}},    // all four gaps kept: it grows
      {8, twice, {120, 260, 220, 290}},    // keeps its distance to the bottom and its size
      {0x102, twice, {140, 60, 520, 90}},  // left gap in proportion, right gap kept
      {1, twice, control},                 // one gap alone keeps its place
      {4, twice, control},
      {0, twice, control},
      {2, twice, {420, 60, 520, 90}},      // moves with the right edge
      {0x130, twice, {140, 60, 340, 90}},  // both gaps scaled
      {0x110, twice, {140, 60, 520, 90}},
      {0x100, twice, {120, 60, 340, 90}},   // right gap scaled
      {0x2C0, twice, {120, 70, 220, 130}},  // both vertical gaps scaled
      {0x208, twice, {120, 70, 220, 290}},  // top gap in proportion, bottom gap kept
      {0x280, twice, {120, 60, 220, 130}},  // bottom gap scaled
      {0x200, twice, {120, 60, 220, 130}},
      // s = 451 / 300: 100 + 30.07 and 551 - 270.6, truncated.
      {0x130, {100, 50, 551, 250}, {130, 60, 280, 90}},
      // Truncated toward zero, not down: -500 + 30.07 is -469.
      {0x130, {-500, -50, -49, 150}, {-469, 60, -319, 90}},
      {15, before, control},
  };
  for (const Case& c : cases) {
    const AnchorEntry entry = CaptureAnchor({1, c.flags}, before, control);
    const WindowRect placed = AnchoredRect(entry, c.parent, control);
    EXPECT_EQ(placed, c.expected) << "flags 0x" << std::hex << c.flags << ": " << std::dec
                                  << placed.left << "," << placed.top << "," << placed.right << ","
                                  << placed.bottom;
  }
}

// A page as the wizard's pages are: controls placed in dialog units, anchors applied on resize.
class AnchoredPage : public QWidget {
 public:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    anchors.Apply();
  }
  LayoutAnchors anchors;
};

TEST(LayoutAnchors, ControlsFollowARealResize) {
  const DialogUnits units(6, 13);
  QWidget host;
  auto* page = new AnchoredPage;
  page->setParent(&host);
  page->setGeometry(units.ToPixels(QRect(0, 0, 200, 100)));  // 300 x 163
  ControlMap controls;
  auto add = [&](QWidget* parent, int id, QRect dialog_units) {
    auto* control = new QLabel(parent);
    controls.Add(id, control);
    control->setGeometry(units.ToPixels(dialog_units));
    return control;
  };
  QWidget* grows = add(page, 1001, {7, 7, 186, 50});    // 11,11 279x81
  QWidget* bottom = add(page, 1002, {7, 80, 50, 14});   // 11,130 75x23
  QWidget* right = add(page, 1003, {100, 80, 93, 14});  // 150,130 140x23
  auto* group = new QGroupBox(page);
  group->setGeometry(units.ToPixels(QRect(60, 60, 80, 18)));  // 90,98
  QWidget* nested = add(group, 1004, {4, 4, 20, 8});          // at 96,105 in the page, 30x13
  QWidget* unlisted = add(page, 1006, {150, 60, 20, 8});
  const std::array<AnchorTableEntry, 7> table{
      {{1001, 15}, {1002, 8}, {1003, 0x102}, {1004, 2}, {1005, 15}, {0, 0}, {1006, 15}}};
  page->anchors.Capture(page, controls, table);
  EXPECT_EQ(page->anchors.Entries().size(), 4u) << "missing ids and what follows 0 are skipped";
  const QRect unlisted_before = unlisted->geometry();

  host.show();
  page->resize(600, 263);
  EXPECT_EQ(grows->geometry(), QRect(11, 11, 579, 181));
  EXPECT_EQ(bottom->geometry(), QRect(11, 230, 75, 23));
  // s = 600 / 300: left gap 150 becomes 300; right gap 10 stays.
  EXPECT_EQ(right->geometry(), QRect(300, 130, 290, 23));
  // Right gap 300 - 126 = 174 kept: page x 396, the group's x 306.
  EXPECT_EQ(nested->geometry(), QRect(306, 7, 30, 13));
  EXPECT_EQ(unlisted->geometry(), unlisted_before);
}

}  // namespace
}  // namespace numdesk
