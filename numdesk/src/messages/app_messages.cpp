/*
 * Carries numbered messages with two integers and an optional payload to a QObject as Qt events.
 * PostAppMessage queues the event, while SendAppMessage waits for the receiver and returns its
 * result. PostCommand queues a CommandEvent. Each path that leaves the calling thread calls the
 * handover helpers first.
 */
#include "messages/app_messages.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "messages/thread_handover.hpp"

namespace numdesk {

// The message number is used as the QEvent type.
AppMessageEvent::AppMessageEvent(int message, std::intptr_t wparam, std::intptr_t lparam,
                                 std::unique_ptr<MessagePayload> payload)
    : QEvent(static_cast<QEvent::Type>(message)),
      wparam_(wparam),
      lparam_(lparam),
      payload_(std::move(payload)) {}

void PostAppMessage(QObject* receiver, int message, std::intptr_t wparam, std::intptr_t lparam,
                    std::unique_ptr<MessagePayload> payload) {
  auto* event = new AppMessageEvent(message, wparam, lparam, std::move(payload));
  // The handover is marked before posting, so the mark comes before the receiver can see the
  // event.
  MarkHandover();
  QCoreApplication::postEvent(receiver, event);
}

std::intptr_t SendAppMessage(QObject* receiver, int message, std::intptr_t wparam,
                             std::intptr_t lparam, std::unique_ptr<MessagePayload> payload) {
  // The event lives on this stack. The blocking connection keeps the caller waiting, so the event
  // stays alive until the receiver's thread has handled it.
  AppMessageEvent event(message, wparam, lparam, std::move(payload));
  // A blocking queued call into the caller's own thread would deadlock, so the same thread sends
  // directly.
  if (receiver->thread() == QThread::currentThread()) {
    QCoreApplication::sendEvent(receiver, &event);
  } else {
    QMetaObject::invokeMethod(receiver,
                              HandedOver([&] { QCoreApplication::sendEvent(receiver, &event); }),
                              Qt::BlockingQueuedConnection);
  }
  // This returns the result that the receiver's handler left in the event.
  return event.result;
}

void PostCommand(QObject* receiver, int id) {
  // A command carries only its id and is queued like a posted message.
  auto* event = new CommandEvent(id);
  MarkHandover();
  QCoreApplication::postEvent(receiver, event);
}

}  // namespace numdesk
