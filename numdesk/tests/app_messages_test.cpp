// Messages between threads and windows, delivered by a real Qt event loop.
#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "messages/app_messages.hpp"

namespace numdesk {
namespace {

// Each instance adds one to the shared counter when built and takes one away when destroyed, so a
// count of 0 after the event loop has run shows that every payload handed to a post was destroyed,
// whether it was delivered or its receiver was gone.
class CountedPayload : public MessagePayload {
 public:
  explicit CountedPayload(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
  ~CountedPayload() override { --alive_; }
  QString text = QStringLiteral("payload");

 private:
  // Held by reference, so the counter must outlive every payload; each test declares it before the
  // receiver and the worker that create payloads.
  std::atomic<int>& alive_;
};

class Receiver : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == kCommandEventType) {
      commands.push_back(static_cast<CommandEvent*>(event)->id());
      return true;
    }
    // Any event type at or above this offset is taken as an app message and cast without a further
    // check; command events were matched by their exact type on the line before.
    if (event->type() >= QEvent::User + 0x7000) {
      auto* message = static_cast<AppMessageEvent*>(event);
      messages.push_back(message->message());
      handled_on = QThread::currentThread();
      // Only a CountedPayload adds text; messages posted without one add nothing, so three posts
      // leave a single entry.
      if (auto* payload = message->payload<CountedPayload>()) texts.push_back(payload->text);
      // The answer is wparam plus lparam: a send of 40 and 2 answers 42.
      message->result = message->wparam() + message->lparam();
      return true;
    }
    return QObject::event(event);
  }
  std::vector<int> messages, commands;
  std::vector<QString> texts;
  QThread* handled_on = nullptr;
};

TEST(AppMessages, PostedMessagesArriveInOrderAndFreeTheirPayload) {
  std::atomic<int> alive = 0;
  Receiver receiver;
  std::thread worker([&] {
    PostAppMessage(&receiver, 32769, 1, 2, std::make_unique<CountedPayload>(alive));
    PostAppMessage(&receiver, 32787);
    PostCommand(&receiver, 32778);
  });
  // Joining first queues all three posts before any is delivered, so the order checked is the
  // order of the queue.
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver.messages, (std::vector<int>{32769, 32787}));
  EXPECT_EQ(receiver.commands, (std::vector<int>{32778}));
  EXPECT_EQ(receiver.texts, (std::vector<QString>{"payload"}));
  EXPECT_EQ(alive, 0);
}

TEST(AppMessages, AMessageToAReceiverThatIsGoneFreesItsPayload) {
  std::atomic<int> alive = 0;
  {
    Receiver receiver;
    PostAppMessage(&receiver, 32769, 0, 0, std::make_unique<CountedPayload>(alive));
    // While queued the payload is neither delivered nor destroyed.
    EXPECT_EQ(alive, 1);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(alive, 0);
}

TEST(AppMessages, ASentMessageBlocksTheWorkerUntilTheWindowThreadAnswers) {
  Receiver receiver;
  std::atomic<std::intptr_t> answer = -1;
  std::atomic<bool> done = false;
  // The worker blocks inside SendAppMessage, so the main thread has to keep running its event loop
  // until done is set, or neither side would go on.
  std::thread worker([&] {
    answer = SendAppMessage(&receiver, 32770, 40, 2);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(receiver.handled_on, QThread::currentThread());
  // From the receiver's own thread the message is handled at once.
  EXPECT_EQ(SendAppMessage(&receiver, 32771, 1, 1), 2);
}

}  // namespace
}  // namespace numdesk
