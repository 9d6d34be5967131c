#include "shell/instance_listener_thread.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include <QMetaObject>

#include "messages/app_messages.hpp"
#include "messages/thread_handover.hpp"
#include "messages/window_messages.hpp"
#include "platform/log.hpp"

namespace numdesk {
namespace {

constexpr const char* kTarget = "numdesk::instance_listener";
// A later instance sends its byte right after connecting; one that stalls is not waited for.
constexpr int kSignalByteWaitMs = 1000;

// What the later start handed over; a start that says nothing may have queued a task.
HandOverSignal ReadSignalByte(platform::LocalStream& client) {
  pollfd waiting{client.fd(), POLLIN, 0};
  std::array<std::uint8_t, 1> byte{};
  if (::poll(&waiting, 1, kSignalByteWaitMs) <= 0 || !client.read_exact(byte))
    return HandOverSignal::kTask;
  switch (static_cast<HandOverSignal>(byte[0])) {
    case HandOverSignal::kNoTask: return HandOverSignal::kNoTask;
    case HandOverSignal::kQuietTask: return HandOverSignal::kQuietTask;
    default: return HandOverSignal::kTask;
  }
}

// Minimised first, then restored: the way to get a window in front of the user's others.
void BringForward(QWidget* window) {
  if (!window->isMinimized()) window->showMinimized();
  window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace

std::unique_ptr<InstanceListenerThread> InstanceListenerThread::Start(
    std::unique_ptr<platform::LocalListener> listener, QWidget* main_window) {
  platform::UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  const int flags = ::fcntl(listener->fd(), F_GETFL);
  if (!stop.valid() || flags < 0 || ::fcntl(listener->fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
    LOG_WARN(kTarget, "Later instances will not be noticed: {}",
             platform::IoError::last_os_error().text());
    return nullptr;
  }
  return std::unique_ptr<InstanceListenerThread>(
      new InstanceListenerThread(std::move(listener), std::move(stop), main_window));
}

InstanceListenerThread::InstanceListenerThread(std::unique_ptr<platform::LocalListener> listener,
                                               platform::UniqueFd stop, QWidget* main_window)
    : listener_(std::move(listener)), stop_(std::move(stop)), main_window_(main_window) {
  thread_ = std::thread([this] { Run(); });
}

InstanceListenerThread::~InstanceListenerThread() {
  const std::uint64_t one = 1;
  while (::write(stop_.get(), &one, sizeof(one)) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void InstanceListenerThread::Run() {
  while (true) {
    std::array<pollfd, 2> waiting{pollfd{listener_->fd(), POLLIN, 0},
                                  pollfd{stop_.get(), POLLIN, 0}};
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      LOG_WARN(kTarget, "Stopped listening: {}", platform::IoError::last_os_error().text());
      return;
    }
    if (waiting[1].revents != 0) return;
    if (waiting[0].revents == 0) continue;
    auto client = listener_->accept();
    if (!client) continue;  // gone before it was accepted
    OnHandOver(ReadSignalByte(*client));
  }
}

void InstanceListenerThread::OnHandOver(HandOverSignal signal) {
  // The window learns of a task; which one it runs, and when, is its own affair. Whether the
  // window comes forward is the start's that just connected: an undo runs unnoticed.
  if (signal != HandOverSignal::kNoTask) PostAppMessage(main_window_, WM_RUN_COMMAND_LINE_TASK);
  if (signal == HandOverSignal::kQuietTask) return;
  QMetaObject::invokeMethod(main_window_,
                            HandedOver([window = main_window_] { BringForward(window); }),
                            Qt::QueuedConnection);
}

}  // namespace numdesk
