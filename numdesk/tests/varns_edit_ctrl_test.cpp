// The pattern box's colours, typed with real key presses and read back from the text layout.
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "controls/varns_edit_ctrl.hpp"

namespace numdesk {
namespace {

// One character per document position: '^' blue, '.' any other colour; '|' for a line break.
QString ColourMask(const VarnsEditCtrl& box) {
  QString mask;
  for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
    if (block != box.document()->begin()) mask += u'|';
    QString line(block.length() - 1, u'.');
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      if (range.format.foreground().color() != QColor(0, 0, 255)) continue;
      for (int i = range.start; i < range.start + range.length && i < line.size(); ++i)
        line[i] = u'^';
    }
    mask += line;
  }
  return mask;
}

// Types `text` into the box key by key, one key per character; "\n" presses Return.
void Type(VarnsEditCtrl& box, const QString& text) {
  for (const char32_t code_point : text.toUcs4()) {
    if (code_point == U'\n')
      QTest::keyClick(&box, Qt::Key_Return);
    else
      QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString::fromUcs4(&code_point, 1),
                          Qt::NoModifier);
  }
}

struct Case {
  const char* typed;
  const char* mask;
};

TEST(VarnsEditCtrl, TypedCodesTurnBlue) {
  const Case cases[] = {
      {"[file-name]", "^^^^^^^^^^^"},
      {"[file-nam x", "..........."},
      {"Halvik vs. Halvik\n000001", ".................|^^^^^^"},
      {"ABC000001", "...^^^^^^"},
      {"[bates-number:6] of [bates-count]", "^^^^^^^^^^^^^^^^....^^^^^^^^^^^^^"},
      {"[no-bates-number]  x", "^^^^^^^^^^^^^^^^^^^."},
      {"[doc-number]\n[page-number] 12", "^^^^^^^^^^^^|^^^^^^^^^^^^^.^^"},
      // Non-ASCII text before a code: positions, not UTF-8 bytes.
      {"Müller – [file-name]", ".........^^^^^^^^^^^"},
      {"\xF0\x9F\x98\x80 000007 Ä", "...^^^^^^.."},
  };
  for (const Case& c : cases) {
    VarnsEditCtrl box;
    box.EnableChangeNotifications();
    Type(box, QString::fromUtf8(c.typed));
    EXPECT_EQ(ColourMask(box), QString::fromUtf8(c.mask)) << c.typed;
  }
}

TEST(VarnsEditCtrl, EditingRecolours) {
  VarnsEditCtrl box;
  box.EnableChangeNotifications();
  Type(box, QStringLiteral("a [file-name]"));
  EXPECT_EQ(ColourMask(box), "..^^^^^^^^^^^");
  // Breaking the code with a blank takes its colour away; removing the blank restores it.
  box.moveCursor(QTextCursor::Left);
  QTest::keyClick(&box, Qt::Key_Space);
  EXPECT_EQ(ColourMask(box), "..............");
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(ColourMask(box), "..^^^^^^^^^^^");
  // A better number on another line takes the promotion from the first.
  box.moveCursor(QTextCursor::End);
  Type(box, QStringLiteral(" 12"));
  EXPECT_EQ(ColourMask(box), "..^^^^^^^^^^^.^^");
  box.moveCursor(QTextCursor::Start);
  Type(box, QStringLiteral("55 x\n"));
  box.moveCursor(QTextCursor::End);
  Type(box, QStringLiteral("\n000123"));
  EXPECT_EQ(ColourMask(box), "....|..^^^^^^^^^^^...|^^^^^^");
  EXPECT_EQ(box.textCursor().position(), box.document()->characterCount() - 1)
      << "colouring leaves the cursor alone";
}

TEST(VarnsEditCtrl, ColouringOffShowsTheAutomaticColourAtOnce) {
  VarnsEditCtrl box;
  box.EnableChangeNotifications();
  Type(box, QStringLiteral("[page-number]"));
  QTextCursor selection = box.textCursor();
  selection.setPosition(2);
  selection.setPosition(5, QTextCursor::KeepAnchor);
  box.setTextCursor(selection);

  box.SetColoringOn(false);
  box.Refresh();
  EXPECT_EQ(ColourMask(box), ".............");
  EXPECT_EQ(box.textCursor().selectionStart(), 2);
  EXPECT_EQ(box.textCursor().selectionEnd(), 5);
  box.moveCursor(QTextCursor::End);
  Type(box, QStringLiteral(" [file-name]"));
  EXPECT_EQ(ColourMask(box), QString(25, u'.')) << "no colours while colouring is off";

  box.SetColoringOn(true);
  box.Refresh();
  EXPECT_EQ(ColourMask(box), "^^^^^^^^^^^^^.^^^^^^^^^^^");
}

TEST(VarnsEditCtrl, WithoutChangeNotificationsOnlyHighlightColours) {
  VarnsEditCtrl box;
  box.setPlainText(QStringLiteral("[doc-count]"));
  EXPECT_EQ(ColourMask(box), "...........");
  box.Highlight();
  EXPECT_EQ(ColourMask(box), "^^^^^^^^^^^");
}

}  // namespace
}  // namespace numdesk
