#pragma once
// Input as a user gives it, with real events: a click on a check box's or radio button's
// indicator, a text box's text replaced by typing, and a character typed.
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace numdesk_test {

// Clicks the box at the left of a check box or radio button, where its indicator is.
inline void ClickIndicator(QWidget* control) {
  QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
}

// Selects all of the focused `box`'s text, deletes it and types `text`, Enter at each "\n".
inline void ReplaceTextByKeys(QWidget* box, const QString& text) {
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, lines[i]);
  }
}

// Types one character that QTest's key table lacks, such as the no-break space: its key is
// its code point, as Qt numbers the keys of Latin-1 characters.
inline void TypeCharacter(QWidget* box, QChar character) {
  QTest::sendKeyEvent(QTest::Click, box, static_cast<Qt::Key>(character.unicode()),
                      QString(character), Qt::NoModifier);
}

}  // namespace numdesk_test
