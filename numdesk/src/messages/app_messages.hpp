#pragma once
// Window messages as Qt events. Worker threads and windows talk through numbered messages
// (32769 and up); each becomes a QEvent of the same type number. A posted event owns its
// payload, so whatever a sender allocates is freed by the receiver's event or, when the
// receiver is gone, by Qt dropping the event. Commands (menu items, buttons, accelerators)
// travel as one command event carrying the command's id.
#include <QEvent>
#include <QObject>

#include <cstdint>
#include <memory>

namespace numdesk {

// The base of what a message carries beyond its two numbers.
class MessagePayload {
 public:
  virtual ~MessagePayload() = default;
};

class AppMessageEvent : public QEvent {
 public:
  AppMessageEvent(int message, std::intptr_t wparam, std::intptr_t lparam,
                  std::unique_ptr<MessagePayload> payload);

  int message() const { return static_cast<int>(type()); }
  std::intptr_t wparam() const { return wparam_; }
  std::intptr_t lparam() const { return lparam_; }
  // The payload as the receiver expects it; null when there is none or it is of another kind.
  template <typename T>
  T* payload() const {
    return dynamic_cast<T*>(payload_.get());
  }
  // What a sent message answers.
  std::intptr_t result = 0;

 private:
  std::intptr_t wparam_;
  std::intptr_t lparam_;
  std::unique_ptr<MessagePayload> payload_;
};

// The event type of the command event.
inline constexpr QEvent::Type kCommandEventType = static_cast<QEvent::Type>(QEvent::User + 0x0111);

class CommandEvent : public QEvent {
 public:
  explicit CommandEvent(int id) : QEvent(kCommandEventType), id_(id) {}
  int id() const { return id_; }

 private:
  int id_;
};

// Queues the message for `receiver`'s thread; any thread may post.
void PostAppMessage(QObject* receiver, int message, std::intptr_t wparam = 0,
                    std::intptr_t lparam = 0, std::unique_ptr<MessagePayload> payload = nullptr);
// Delivers the message and returns its result. From another thread the sender blocks until
// the receiver's thread has handled it.
std::intptr_t SendAppMessage(QObject* receiver, int message, std::intptr_t wparam = 0,
                             std::intptr_t lparam = 0,
                             std::unique_ptr<MessagePayload> payload = nullptr);
// Queues command `id` for `receiver`.
void PostCommand(QObject* receiver, int id);

}  // namespace numdesk
