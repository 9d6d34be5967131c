#pragma once
// One running instance per user: the first one listens on the socket "Numerel.KVL" in the
// user's private runtime folder; a later one connects and sends one byte, which wakes the
// first and says what the later start handed over, and then ends. A socket file that nobody listens
// on any more (a crashed instance) is replaced; a lock on the runtime folder keeps two starting
// instances from both doing so.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/local_socket.hpp"

namespace numdesk {

// The byte a later start wakes the running instance with: whether it queued a task, and
// whether that task wants the window in front. Any other byte counts as kTask.
enum class HandOverSignal : std::uint8_t {
  kNoTask = 'n',     // a start without a file: the window comes forward
  kTask = 't',       // a task waits: it is run, and the window comes forward
  kQuietTask = 'q',  // a task that runs without disturbing the user (an undo)
};

class SingleInstance {
 public:
  enum class Outcome {
    kFirst,        // this instance listens
    kSignalled,    // another instance runs and has been woken
    kUnavailable,  // no socket could be made: run without single-instance handling
  };

  // Claims the name `name` (a plain file name, the pipe-name form is added here).
  // `hand_over` runs first, before a running instance is looked for, and gives the byte that
  // wakes it; `as_first` runs when this instance becomes the first one, before any later
  // instance can reach it. Both run under the lock that starting instances take in turn, so
  // that one start's hand-over is never undone by another start's clearing of an old one.
  static SingleInstance Claim(const QString& name, const std::function<HandOverSignal()>& hand_over,
                              const std::function<void()>& as_first);

  Outcome outcome() const { return outcome_; }
  // What went wrong when the outcome is kUnavailable.
  const QString& error() const { return error_; }
  // The listening socket of the first instance; null otherwise. The caller may take it.
  std::unique_ptr<platform::LocalListener> TakeListener() { return std::move(listener_); }

 private:
  SingleInstance(Outcome outcome, QString error, std::unique_ptr<platform::LocalListener> listener)
      : outcome_(outcome), error_(std::move(error)), listener_(std::move(listener)) {}

  Outcome outcome_;
  QString error_;
  std::unique_ptr<platform::LocalListener> listener_;
};

}  // namespace numdesk
