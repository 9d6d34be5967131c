#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/control_builder.hpp"
#include "ui/control_id.hpp"
#include "ui/control_map.hpp"
#include "ui/control_table.hpp"
#include "ui/dialog_units.hpp"

namespace numdesk {
namespace {

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {{223, 7, 4, 390}, {230, 16, 8, 460}, {1, 6, 4, 2},
                        {1, 5, 4, 1},     {-1, 6, 4, -2},    {3, 1, 2, 2},
                        {-3, 1, 2, -2},   {5, 5, 0, -1},     {2000000000, 3, 4, 1500000000}};
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, AQuarterOfTheAverageWidthAndAnEighthOfTheHeight) {
  const DialogUnits units(6, 13);
  EXPECT_EQ(units.ToPixels(QRect(7, 8, 50, 14)), QRect(11, 13, 75, 23));
  EXPECT_EQ(units.ToPixels(QSize(223, 230)), QSize(335, 374));
  // From a real font: both bases are positive and grow with the font.
  QFont small("DejaVu Sans"), large("DejaVu Sans");
  small.setPixelSize(10), large.setPixelSize(20);
  EXPECT_GT(DialogUnits(large).base_x(), DialogUnits(small).base_x());
  EXPECT_GT(DialogUnits(large).base_y(), DialogUnits(small).base_y());
  EXPECT_GT(DialogUnits(small).base_x(), 0);
}

TEST(ControlId, ControlsAreFoundByTheirIdAmongDescendants) {
  QWidget page;
  auto* group = new QWidget(&page);
  auto* label = new QLabel(group);
  SetControlId(label, 1010);
  auto* other = new QLabel(&page);
  SetControlId(other, 101);
  EXPECT_EQ(FindControl(&page, 1010), label);
  EXPECT_EQ(FindControlAs<QLabel>(&page, 101), other);
  EXPECT_EQ(ControlId(label), 1010);
  EXPECT_EQ(FindControl(&page, 1011), nullptr);
  EXPECT_EQ(ControlId(&page), 0);
}

// The builder hands its controls back by id, each also findable by its id as the view and the
// tests find them. Asking for one the table lacks, or as another type than it was made, is a
// programming error rather than a null pointer.
TEST(ControlMap, TheBuilderKeepsItsControlsByIdAndRefusesWrongAsks) {
  QWidget page;
  constexpr ControlSpec kTable[] = {
      {1, ControlKind::kGroupBox, u"&Group", {0, 0, 100, 50}},
      {2, ControlKind::kEdit, u"", {5, 10, 40, 14}},
      {3, ControlKind::kPatternBox, u"", {5, 30, 40, 14}},
  };
  const ControlMap controls = BuildControls(&page, kTable, DialogUnits(6, 13));
  EXPECT_EQ(&controls.As<QGroupBox>(1), FindControl(&page, 1));
  EXPECT_EQ(&controls.As<QLineEdit>(2), FindControl(&page, 2));
  EXPECT_EQ(&controls.At(3), FindControl(&page, 3));
  EXPECT_EQ(controls.As<QPlainTextEdit>(3).parentWidget(), &page);
  EXPECT_EQ(controls.Find(4), nullptr);
  EXPECT_THROW(controls.At(4), std::logic_error);
  EXPECT_THROW(controls.As<QLineEdit>(3), std::logic_error);
  EXPECT_THROW(controls.As<QLabel>(1), std::logic_error);

  ControlMap twice;
  twice.Add(7, &page);
  EXPECT_THROW(twice.Add(7, &controls.At(2)), std::logic_error);
  EXPECT_EQ(&twice.At(7), &page);
}

}  // namespace
}  // namespace numdesk
