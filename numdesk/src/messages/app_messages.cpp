#include "messages/app_messages.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace numdesk {

AppMessageEvent::AppMessageEvent(int message, std::intptr_t wparam, std::intptr_t lparam,
                                 std::unique_ptr<MessagePayload> payload)
    : QEvent(static_cast<QEvent::Type>(message)),
      wparam_(wparam),
      lparam_(lparam),
      payload_(std::move(payload)) {}

void PostAppMessage(QObject* receiver, int message, std::intptr_t wparam, std::intptr_t lparam,
                    std::unique_ptr<MessagePayload> payload) {
  QCoreApplication::postEvent(receiver,
                              new AppMessageEvent(message, wparam, lparam, std::move(payload)));
}

std::intptr_t SendAppMessage(QObject* receiver, int message, std::intptr_t wparam,
                             std::intptr_t lparam, std::unique_ptr<MessagePayload> payload) {
  AppMessageEvent event(message, wparam, lparam, std::move(payload));
  if (receiver->thread() == QThread::currentThread()) {
    QCoreApplication::sendEvent(receiver, &event);
  } else {
    QMetaObject::invokeMethod(
        receiver, [&] { QCoreApplication::sendEvent(receiver, &event); },
        Qt::BlockingQueuedConnection);
  }
  return event.result;
}

void PostCommand(QObject* receiver, int id) {
  QCoreApplication::postEvent(receiver, new CommandEvent(id));
}

}  // namespace numdesk
