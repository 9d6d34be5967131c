#pragma once
// The first instance's ear for later ones: a thread that waits on the single-instance socket
// and on a stop descriptor. Each connection is a hand-over, whose byte says what it was: when
// a task was queued in the registry, the thread posts the command-line task to the main
// window; it brings the window forward unless the task is an undo, which runs unnoticed.
#include <QWidget>

#include <memory>
#include <thread>

#include "platform/local_socket.hpp"
#include "platform/unique_fd.hpp"
#include "shell/single_instance.hpp"

namespace numdesk {

class InstanceListenerThread {
 public:
  // Starts listening; `main_window` (not null) receives message 32785 and is raised.
  static std::unique_ptr<InstanceListenerThread> Start(
      std::unique_ptr<platform::LocalListener> listener, QWidget* main_window);

  // Stops the thread and waits for it.
  ~InstanceListenerThread();
  InstanceListenerThread(const InstanceListenerThread&) = delete;
  InstanceListenerThread& operator=(const InstanceListenerThread&) = delete;

 private:
  InstanceListenerThread(std::unique_ptr<platform::LocalListener> listener, platform::UniqueFd stop,
                         QWidget* main_window);
  void Run();
  void OnHandOver(HandOverSignal signal);

  std::unique_ptr<platform::LocalListener> listener_;
  platform::UniqueFd stop_;  // an eventfd: written once to end the thread
  QWidget* main_window_;     // outlives the thread: it stops the thread before it closes
  std::thread thread_;
};

}  // namespace numdesk
