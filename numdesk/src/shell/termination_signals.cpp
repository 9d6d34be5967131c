/*
 * Turns the three signals into the Received Qt signal. The constructor makes a non-blocking pipe,
 * publishes its write end in g_write_end for the handler, and watches the read end with a
 * QSocketNotifier. The handler only writes one byte. OnReadable empties the pipe and emits once
 * for each wake-up, however many signals arrived.
 */
#include "shell/termination_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>

#include "platform/io_error.hpp"
#include "platform/log.hpp"

namespace numdesk {
namespace {

constexpr const char* kTarget = "numdesk::app";
constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_write_end{-1};

void OnSignal(int /*number*/) {
  // write may change errno under the code the signal interrupted.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  (void)::write(g_write_end.load(), &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  std::array<int, 2> ends{-1, -1};
  // On failure no handler is installed, so the signals keep their default action.
  if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    LOG_WARN(kTarget, "Termination signals will end the program at once: {}",
             platform::IoError::last_os_error().text());
    return;
  }
  read_end_ = platform::UniqueFd(ends[0]);
  write_end_ = platform::UniqueFd(ends[1]);
  g_write_end.store(write_end_.get());
  notifier_ = new QSocketNotifier(read_end_.get(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes interrupted system calls. SA_RESETHAND restores the default action once the
  // handler has run.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!write_end_.valid()) return;
  // Defaults come back before the members close the pipe, so no handler writes to a closed
  // descriptor.
  for (const int number : kSignals) ::signal(number, SIG_DFL);
  g_write_end.store(-1);
}

void TerminationSignals::OnReadable() {
  std::array<char, 16> bytes{};
  // The read end is non-blocking, so the loop ends once the pipe is empty.
  while (::read(read_end_.get(), bytes.data(), bytes.size()) > 0) {
  }
  emit Received();
}

}  // namespace numdesk
