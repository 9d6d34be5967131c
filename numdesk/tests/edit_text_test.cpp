// Text out of the edit boxes as the user typed it, with real key events: every character kept,
// every kind of line break read as CR LF; and text shown in a box whatever its line breaks.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/varns_edit_ctrl.hpp"
#include "ui/edit_text.hpp"
#include "user_input.hpp"

namespace numdesk {
namespace {

constexpr QChar kNoBreakSpace(0x00A0);

TEST(EditText, ABoxOfSeveralLinesReadsAsTypedWithCrLfBreaks) {
  QWidget window;
  auto* plain = new QPlainTextEdit(&window);
  auto* pattern = new VarnsEditCtrl(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (QPlainTextEdit* box : {plain, static_cast<QPlainTextEdit*>(pattern)}) {
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("A"));
    numdesk_test::TypeCharacter(box, kNoBreakSpace);
    QTest::keyClicks(box, QStringLiteral("1"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("B"));
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(box->document()->toRawText().contains(QChar::LineSeparator));
    // (Tab is no character here: in the pattern boxes it moves the focus on.)
    QTest::keyClicks(box, QStringLiteral("C"));
    numdesk_test::TypeCharacter(box, QChar(0x00E9));
    EXPECT_EQ(EditText(*box),
              QStringLiteral("A") + kNoBreakSpace + QStringLiteral("1\r\nB\r\nC\u00e9"));
  }
}

TEST(EditText, ALineBoxReadsAsTyped) {
  QLineEdit line;
  line.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
  QTest::keyClicks(&line, QStringLiteral(" 0.5"));
  numdesk_test::TypeCharacter(&line, kNoBreakSpace);
  EXPECT_EQ(EditText(line), QStringLiteral(" 0.5") + kNoBreakSpace);
}

// Every way of ending a line shows as one line break and reads back as CR LF.
TEST(EditText, ShownTextBreaksAtCrLfLoneCrAndLf) {
  QPlainTextEdit box;
  SetEditText(box, QStringLiteral("a\r\nb\rc\nd\r\n"));
  EXPECT_EQ(box.blockCount(), 5);
  EXPECT_EQ(box.toPlainText(), "a\nb\nc\nd\n");
  EXPECT_EQ(EditText(box), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(BoxLines(QStringLiteral("a\r\n\r\rb\n")), "a\n\n\nb\n");
  QLineEdit line;
  SetEditText(line, QStringLiteral("x y"));
  EXPECT_EQ(line.text(), "x y");
}

TEST(EditText, AnyOtherControlIsAProgrammingError) {
  QLabel label(QStringLiteral("text"));
  EXPECT_THROW(EditText(label), std::logic_error);
  EXPECT_THROW(SetEditText(label, QStringLiteral("x")), std::logic_error);
  EXPECT_EQ(label.text(), "text");
}

}  // namespace
}  // namespace numdesk
