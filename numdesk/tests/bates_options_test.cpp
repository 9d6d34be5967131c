// The options dialog as "&Options" opens it: the registry's values in, the user's choice back
// into the registry on OK and nowhere on Cancel.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/varns_edit_ctrl.hpp"
#include "modal_answer.hpp"
#include "dialogs/bates_options.hpp"
#include "dialogs/label_layout_icon.hpp"
#include "pages/bates_page.hpp"
#include "messages/window_messages.hpp"
#include "shell_fixture.hpp"
#include "user_input.hpp"
#include "ui/control_id.hpp"

namespace numdesk {
namespace {

using numdesk_test::ClickIndicator;
using testing::ForgetShellValues;
using testing::ModalAnswer;
using testing::RecordingStateFiles;

struct SeenInDialog {
  bool advanced = false;
  bool z_order = false;
  bool n_order = false;
};

// Opens Options through the menu item; `act` works the dialog as the user does and must
// close it.
SeenInDialog RunOptions(CMainFrame& frame, const std::function<void(BatesOptions&)>& act) {
  SeenInDialog seen;
  ModalAnswer<BatesOptions> answer([&](BatesOptions& dialog) {
    seen.advanced = FindControlAs<QCheckBox>(&dialog, BatesOptions::kAdvancedCheck)->isChecked();
    seen.z_order = FindControlAs<QRadioButton>(&dialog, BatesOptions::kZOrderRadio)->isChecked();
    seen.n_order = FindControlAs<QRadioButton>(&dialog, BatesOptions::kNOrderRadio)->isChecked();
    act(dialog);
  });
  frame.Action(kIdOptions)->trigger();
  EXPECT_EQ(answer.shown(), 1);
  return seen;
}

class OptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetShellValues();
    frame_ = std::make_unique<CMainFrame>(version_, [] {});
    frame_->view().SetStateFiles(
        std::make_unique<RecordingStateFiles>(std::make_shared<RecordingStateFiles::Record>()));
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }
  std::int32_t Registry(const char* name) {
    return GetRegistry().GetDWORD(QString::fromLatin1(name), -1);
  }
  bool NumberColoring() {
    return FindControlAs<VarnsEditCtrl>(&frame_->view().bates_page(), 1010)->IsColoringOn();
  }

  VersionInfo version_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(OptionsDialog, OkStoresTheChoiceAndCancelKeepsTheOldOne) {
  // Nothing stored yet: both switches read as 0.
  SeenInDialog seen = RunOptions(*frame_, [](BatesOptions& dialog) {
    ClickIndicator(FindControl(&dialog, BatesOptions::kAdvancedCheck));
    ClickIndicator(FindControl(&dialog, BatesOptions::kNOrderRadio));
    QTest::mouseClick(FindControl(&dialog, 1), Qt::LeftButton);
  });
  EXPECT_FALSE(seen.advanced);
  EXPECT_TRUE(seen.z_order);
  EXPECT_FALSE(seen.n_order);
  EXPECT_EQ(Registry("advanced_renaming"), 1);
  EXPECT_EQ(Registry("label_layout"), 1);
  EXPECT_TRUE(NumberColoring());

  // The stored values come back; Cancel and Esc store nothing, whatever was changed.
  for (const int closing : {2, 0}) {
    seen = RunOptions(*frame_, [closing](BatesOptions& dialog) {
      ClickIndicator(FindControl(&dialog, BatesOptions::kAdvancedCheck));
      ClickIndicator(FindControl(&dialog, BatesOptions::kZOrderRadio));
      if (closing != 0)
        QTest::mouseClick(FindControl(&dialog, closing), Qt::LeftButton);
      else
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_TRUE(seen.advanced);
    EXPECT_FALSE(seen.z_order);
    EXPECT_TRUE(seen.n_order);
    EXPECT_EQ(Registry("advanced_renaming"), 1);
    EXPECT_EQ(Registry("label_layout"), 1);
  }

  // Back to Z order with advanced mode off, taken by Enter on the default button.
  RunOptions(*frame_, [](BatesOptions& dialog) {
    ClickIndicator(FindControl(&dialog, BatesOptions::kAdvancedCheck));
    ClickIndicator(FindControl(&dialog, BatesOptions::kZOrderRadio));
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_EQ(Registry("advanced_renaming"), 0);
  EXPECT_EQ(Registry("label_layout"), 0);
  EXPECT_FALSE(NumberColoring());
}

// A label layout other than 1 shows Z order, as a label sheet treats it.
TEST(BatesOptionsDialog, OnlyOneMeansNOrder) {
  for (const auto& [stored, n_order] : {std::pair{0, false}, {1, true}, {2, false}, {-1, false}}) {
    BatesOptions dialog(nullptr, 7, stored);
    EXPECT_TRUE(FindControlAs<QCheckBox>(&dialog, BatesOptions::kAdvancedCheck)->isChecked());
    auto* n_radio = FindControlAs<QRadioButton>(&dialog, BatesOptions::kNOrderRadio);
    EXPECT_EQ(n_radio->isChecked(), n_order);
    dialog.accept();
    EXPECT_EQ(dialog.label_layout(), n_order ? 1 : 0) << stored;
    EXPECT_EQ(dialog.advanced(), 1);
  }
}

// The pictures show the path through the labels: Z order steps from the first label to its
// right-hand neighbour, N order to the one below it.
TEST(BatesOptionsDialog, LayoutPicturesFollowTheirOrder) {
  const auto image = [](LabelOrder order) {
    return LabelLayoutIcon(order)
        .pixmap(kLabelLayoutIconSize, kLabelLayoutIconSize)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
  };
  const QImage z = image(LabelOrder::kAlongRows);
  const QImage n = image(LabelOrder::kDownColumns);
  ASSERT_EQ(z.size(), QSize(kLabelLayoutIconSize, kLabelLayoutIconSize));
  // The gap between the first two cells of the top row, and of the left column.
  const QPoint right_of_first(11, 6);
  const QPoint below_first(6, 11);
  const auto inked = [](const QImage& picture, QPoint at) {
    const QColor color = picture.pixelColor(at);
    return color.alpha() > 128 && color.blue() > 2 * color.red();
  };
  EXPECT_TRUE(inked(z, right_of_first));
  EXPECT_FALSE(inked(z, below_first));
  EXPECT_TRUE(inked(n, below_first));
  EXPECT_FALSE(inked(n, right_of_first));
}

// Each layout's picture has beside it the name the Quick Labels help calls it by, and its
// underlined letter chooses it.
TEST(BatesOptionsDialog, LayoutChoicesCarryTheNamesOfTheHelp) {
  const char* source = std::getenv("NUMEREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  QFile help(QString::fromLocal8Bit(source) + QStringLiteral("/numdesk/help/quicklabels.html"));
  ASSERT_TRUE(help.open(QIODevice::ReadOnly));
  const QString help_text = QString::fromUtf8(help.readAll());

  BatesOptions dialog(nullptr, 0, 0);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  struct Choice {
    int id;
    const char* name;
    Qt::Key key;
  };
  for (const Choice choice : {Choice{BatesOptions::kNOrderRadio, "N order", Qt::Key_N},
                              Choice{BatesOptions::kZOrderRadio, "Z order", Qt::Key_Z}}) {
    auto* radio = FindControlAs<QRadioButton>(&dialog, choice.id);
    EXPECT_FALSE(radio->icon().isNull());
    EXPECT_EQ(QString(radio->text()).remove(u'&'), QString::fromLatin1(choice.name));
    EXPECT_TRUE(help_text.contains(QString::fromLatin1(choice.name))) << choice.name;
    // The name shows beside the picture, not in place of it.
    EXPECT_GT(radio->width(),
              kLabelLayoutIconSize + radio->fontMetrics().horizontalAdvance(choice.name));
    // A mnemonic clicks its button after showing it pressed for a moment.
    QTest::keyClick(QApplication::focusWidget(), choice.key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([radio] { return radio->isChecked(); }, 5000)) << choice.name;
  }
}

}  // namespace
}  // namespace numdesk
