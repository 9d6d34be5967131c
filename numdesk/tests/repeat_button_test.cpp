// The repeat button under real mouse presses, moves and timers.
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/repeat_button.hpp"
#include "messages/app_messages.hpp"
#include "ui/control_id.hpp"
#include "wait_until.hpp"

namespace numdesk {
namespace {

using numdesk_test::RunEventLoopFor;
using namespace std::chrono_literals;

// The page that receives the button's commands.
class CommandRecorder : public QWidget {
 public:
  CommandRecorder() { clock.start(); }
  bool event(QEvent* event) override {
    if (event->type() != kCommandEventType) return QWidget::event(event);
    ids.push_back(static_cast<CommandEvent*>(event)->id());
    at_ms.push_back(clock.elapsed());
    return true;
  }
  QElapsedTimer clock;
  std::vector<int> ids;
  std::vector<qint64> at_ms;
};

class RepeatButtonTest : public testing::Test {
 protected:
  RepeatButtonTest() : button(new CRepeatButton(QStringLiteral("Down"), &page)) {
    SetControlId(button, 1006);
    button->setGeometry(10, 10, 80, 24);
    page.resize(200, 100);
    page.show();
  }
  CommandRecorder page;
  CRepeatButton* button;
};

TEST_F(RepeatButtonTest, AClickGivesOneCommand) {
  QTest::mouseClick(button, Qt::LeftButton);
  RunEventLoopFor(700ms);
  EXPECT_EQ(page.ids, std::vector<int>{1006});
  EXPECT_FALSE(button->isDown());
  // The keyboard's click sends the same command.
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Space);
  RunEventLoopFor(50ms);
  EXPECT_EQ(page.ids, (std::vector<int>{1006, 1006}));
}

TEST_F(RepeatButtonTest, HoldingRepeatsAfterTheDelayAtTheRepeatRate) {
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_TRUE(button->isDown());
  RunEventLoopFor(450ms);
  EXPECT_EQ(page.ids.size(), 1u) << "nothing more before the keyboard delay";
  RunEventLoopFor(550ms);  // 1000 ms held: the first repeat at 500, then one every 28 ms
  QTest::mouseRelease(button, Qt::LeftButton);
  // Commands are posted: one that a tick posted before the release may still wait in the queue.
  QCoreApplication::sendPostedEvents();
  const std::size_t held = page.ids.size();
  ASSERT_GE(held, 2u);
  EXPECT_GE(page.at_ms[1] - page.at_ms[0], 490);
  // Timers never fire early, but a busy machine fires them late: the repeats are judged by
  // their own times, not by how many fit into the time held.
  // A late tick may be followed by a quicker one, so the rate is judged over all repeats.
  ASSERT_GE(held, 3u);
  const qint64 repeats = static_cast<qint64>(held) - 2;
  EXPECT_GE(page.at_ms[held - 1] - page.at_ms[1], repeats * 28 - 10);
  EXPECT_FALSE(button->isDown());
  RunEventLoopFor(300ms);
  EXPECT_EQ(page.ids.size(), held) << "release stops the repeats";
}

TEST_F(RepeatButtonTest, MovingOffTheButtonStopsTheRepeats) {
  QTest::mousePress(button, Qt::LeftButton);
  RunEventLoopFor(600ms);
  ASSERT_GE(page.ids.size(), 2u);
  QTest::mouseMove(button, QPoint(150, 12));
  RunEventLoopFor(60ms);
  const std::size_t after_leaving = page.ids.size();
  EXPECT_FALSE(button->isDown());
  RunEventLoopFor(300ms);
  EXPECT_EQ(page.ids.size(), after_leaving);
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 12));
}

TEST_F(RepeatButtonTest, APressWhileShownPushedDoesNothing) {
  QTest::mousePress(button, Qt::LeftButton);
  QTest::mouseDClick(button, Qt::LeftButton);
  RunEventLoopFor(100ms);
  EXPECT_EQ(page.ids.size(), 1u);
  QTest::mouseRelease(button, Qt::LeftButton);
  // Released, a double click is a press again.
  QTest::mouseDClick(button, Qt::LeftButton);
  RunEventLoopFor(100ms);
  EXPECT_EQ(page.ids.size(), 2u);
  QTest::mouseRelease(button, Qt::LeftButton);
}

}  // namespace
}  // namespace numdesk
