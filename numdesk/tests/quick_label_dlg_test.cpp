// The Quick Labels dialog with real key presses: the registry's last choices shown, a count
// that is not an integer from 1 to 2000000000 refused with its message, and Create storing
// the choices.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/quick_label_dlg.hpp"
#include "settings/registry.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"

namespace numdesk {
namespace {

// Answers each message box that the dialog shows, keeping its text.
class MessageBoxCatcher {
 public:
  // A 10 ms timer polled from whatever event loop runs, so it also catches a box inside that box's
  // own modal loop; accepting each box lets its exec return.
  MessageBoxCatcher() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text());
        box->accept();
      }
    });
    timer_.start();
  }
  // The texts of the boxes caught, in the order they were shown.
  std::vector<QString> texts;

 private:
  // Owned by the catcher, so destroying the catcher stops the polling.
  QTimer timer_;
};

TEST(QuickLabelDlg, RefusesCountsOutsideTheRangeAndStoresTheChoices) {
  // The shared registry is seeded so the dialog starts from a count of 12 and paper index 3.
  CVORegistry& registry = GetRegistry();
  registry.SetDWORD(QStringLiteral("LabelCount"), 12);
  registry.SetDWORD(QStringLiteral("LabelPaper"), 3);

  CQuickLabelDlg dialog;
  dialog.show();
  auto* count = FindControlAs<QLineEdit>(&dialog, CQuickLabelDlg::kCountEdit);
  auto* paper = FindControlAs<QComboBox>(&dialog, CQuickLabelDlg::kPaperList);
  ASSERT_NE(count, nullptr);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(count->text(), "12");
  EXPECT_EQ(paper->count(), 15);
  EXPECT_EQ(paper->currentIndex(), 3);

  MessageBoxCatcher boxes;
  // Integers outside 1 to 2000000000, including 0 and -5, get the range message; text that is no
  // integer at all, empty included, gets the shorter one.
  const struct {
    const char* typed;
    const char* refusal;
  } refused[] = {
      {"0", "Enter an integer between 1 and 2000000000."},
      {"2000000001", "Enter an integer between 1 and 2000000000."},
      {"-5", "Enter an integer between 1 and 2000000000."},
      {"12a", "Enter an integer."},
      {"", "Enter an integer."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.typed);
    count->setFocus();
    // Selecting and deleting empties the box before the new text is typed.
    count->selectAll();
    QTest::keyClick(count, Qt::Key_Delete);
    QTest::keyClicks(count, c.typed);
    boxes.texts.clear();
    // Return in the count box triggers Create, which must refuse and leave the dialog open.
    QTest::keyClick(count, Qt::Key_Return);
    ASSERT_TRUE(numdesk_test::WaitUntil([&] { return !boxes.texts.empty(); }));
    EXPECT_EQ(boxes.texts[0], c.refusal);
    EXPECT_TRUE(dialog.isVisible());
    // A result of 0 means the dialog has not been ended.
    EXPECT_EQ(dialog.result(), 0);
  }
  // Refused counts leave the values the dialog held.
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("LabelCount"), 0), 12);

  // Typing over the selection replaces the last refused text.
  count->selectAll();
  QTest::keyClicks(count, "2000000000");
  // A key sent straight to the list moves the paper from 3 to 4.
  QTest::keyClick(paper, Qt::Key_Down);
  QTest::keyClick(count, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.count(), 2000000000);
  EXPECT_EQ(dialog.paper_index(), 4);
  // Create writes both choices back to the registry.
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("LabelCount"), 0), 2000000000);
  EXPECT_EQ(registry.GetDWORD(QStringLiteral("LabelPaper"), 0), 4);
}

// With a sheet limit, a count above what a sheet of the chosen paper holds is refused, naming
// that limit; the box's own range is checked first.
TEST(QuickLabelDlg, RefusesMoreLabelsThanTheChosenPapersSheetHolds) {
  CVORegistry& registry = GetRegistry();
  registry.SetDWORD(QStringLiteral("LabelCount"), 1);
  registry.SetDWORD(QStringLiteral("LabelPaper"), 0);
  // The message names the limit plus one and the limit, 1001 and 1000, together with the paper and
  // its labels per sheet.
  const QString too_many = QStringLiteral(
      "A label sheet is one PDF file, and a PDF file of 1001 labels would be too large: with "
      "this starting number, a sheet of Avery 5267 (80 labels) holds at most 1000 labels.\n\n"
      "Enter an integer between 1 and 1000.");
  const struct {
    int paper;
    const char* typed;
    QString refusal;  // empty: Create takes it
  } cases[] = {
      {0, "1000", {}},
      {0, "1001", too_many},
      {1, "1001", {}},
      {0, "2000000001", QStringLiteral("Enter an integer between 1 and 2000000000.")},
  };
  // 2000000001 on paper 0 gets the box's own range message, not the sheet limit, since the range
  // is checked first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The limit function gets the paper index and the upper bound; paper 0 caps at 1000, every
    // other paper keeps the bound.
    CQuickLabelDlg dialog(nullptr, [](int paper_index, std::uint32_t at_most) {
      return paper_index == 0 ? std::min<std::uint32_t>(at_most, 1000) : at_most;
    });
    dialog.show();
    auto* count = FindControlAs<QLineEdit>(&dialog, CQuickLabelDlg::kCountEdit);
    FindControlAs<QComboBox>(&dialog, CQuickLabelDlg::kPaperList)->setCurrentIndex(c.paper);
    count->setFocus();
    count->selectAll();
    // Each case makes a new dialog; typing over the selection replaces whatever count the registry
    // gave it.
    QTest::keyClicks(count, c.typed);
    MessageBoxCatcher boxes;
    QTest::keyClick(count, Qt::Key_Return);
    if (c.refusal.isEmpty()) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.count(), QString::fromLatin1(c.typed).toInt());
      continue;
    }
    ASSERT_TRUE(numdesk_test::WaitUntil([&] { return !boxes.texts.empty(); }));
    EXPECT_EQ(boxes.texts[0], c.refusal);
    EXPECT_TRUE(dialog.isVisible());
  }
}

}  // namespace
}  // namespace numdesk
