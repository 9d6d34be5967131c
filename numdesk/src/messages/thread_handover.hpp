#pragma once
// Hand-overs between threads through Qt's event queue, as ThreadSanitizer must see them. Qt
// queues events and calls under its own locks, which the sanitizer cannot see in a Qt that is
// not built with it; it would then take every message a worker hands the window thread for a
// data race. In a ThreadSanitizer build a thread marks each hand-over before it queues, and the
// window thread takes them up before it handles each event; in any other build both do nothing.
#include <QCoreApplication>

#include <utility>

namespace numdesk {

// Before queueing an event or a call for the window thread.
void MarkHandover();
// A blocking call's answer: marked by the thread that answers `call` once it has, and taken
// up by the caller once the call has returned.
void MarkAnswer(const void* call);
void TakeUpAnswer(const void* call);
// A call queued for the window thread through QMetaObject::invokeMethod: it marks the hand-over
// once Qt has stored it, marks its answer once it has run, and is freed by the caller of a
// blocking call only after taking the answer up.
template <typename Function>
class HandedOverCall {
 public:
  explicit HandedOverCall(Function function) : function_(std::move(function)) {}
  HandedOverCall(HandedOverCall&& other) : function_(std::move(other.function_)) { MarkHandover(); }
  HandedOverCall& operator=(HandedOverCall&&) = delete;
  ~HandedOverCall() { TakeUpAnswer(this); }

  void operator()() {
    function_();
    MarkAnswer(this);
  }

 private:
  Function function_;
};

template <typename Function>
HandedOverCall<Function> HandedOver(Function function) {
  return HandedOverCall<Function>(std::move(function));
}

// Makes the window thread of `application` take up the hand-overs before each event.
void TakeUpHandovers(QCoreApplication& application);

}  // namespace numdesk
