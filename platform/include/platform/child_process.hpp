#pragma once
// Child programs, started without a shell. The child's standard input is empty, its standard
// error is ours (unless its output is discarded whole), and it inherits none of our other
// descriptors but the one file its command passes. A child that its owner drops while it still
// runs is killed and reaped, so none is left behind; one that must outlive its owner is
// detached instead.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/io_error.hpp"
#include "platform/unique_fd.hpp"

namespace platform {

// A variable of the child's environment: set to `value`, or removed when it has none.
struct EnvironmentSetting {
  std::string name;
  std::optional<std::string> value;
};

// The descriptor under which the child finds the file that its command passes it.
inline constexpr int kPassedDescriptor = 3;

struct ChildCommand {
  // A name without "/" is searched on PATH.
  std::string program;
  std::vector<std::string> arguments;
  // The child's environment is ours without any variable named here, plus those given a
  // value, so that none appears twice.
  std::vector<EnvironmentSetting> environment = {};
  // An open descriptor of ours that the child gets as kPassedDescriptor; -1 for none.
  int passed_fd = -1;
  // Starts the child as the leader of a process group of its own, so that it can be ended
  // together with the programs it starts.
  bool own_process_group = false;
  // An open descriptor of ours that becomes the child's standard error; -1 keeps ours.
  int error_fd = -1;
  // An open descriptor of ours that becomes the child's standard output when it is not
  // captured or discarded (ChildOutput::Inherit); -1 keeps ours.
  int output_fd = -1;
  // An open folder of ours that the child starts in; -1 keeps our working folder.
  int folder_fd = -1;
  // The child is killed when we end, however we end (SIGKILL included): it cannot go on
  // writing files for a request that nobody waits for any more. Started by fork and exec.
  bool end_with_parent = false;
};

// How a child ended.
struct ExitStatus {
  std::optional<int> code;  // set when it exited
  int signal = 0;           // set when a signal ended it
  bool success() const { return code == 0; }
  // "exit code 3" or "signal 9".
  std::string text() const;
};

enum class ChildOutput {
  Inherit,     // our standard output
  Capture,     // a pipe that read_output drains
  Discard,     // /dev/null
  DiscardAll,  // /dev/null for standard error too
};

class ChildProcess {
 public:
  // A program that cannot be started gives the system's error (NotFound when it is missing).
  static std::expected<ChildProcess, IoError> spawn(const ChildCommand& command,
                                                    ChildOutput output);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Reads the captured output to its end. More than `limit` bytes is an InvalidData error and
  // the child is killed: a child's output is outside input and stays bounded. Past the
  // deadline the child is killed and reaped, and the read fails with TimedOut; once `stop_fd`
  // (when not -1) is readable, the same, failing with Interrupted.
  std::expected<std::string, IoError> read_output(
      std::size_t limit,
      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
      int stop_fd = -1);
  // Waits for the child to end; past the deadline it is killed and reaped, and the wait fails
  // with TimedOut; once `stop_fd` (when not -1) is readable, the same, failing with Interrupted.
  std::expected<ExitStatus, IoError> wait(
      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
      int stop_fd = -1);
  // The exit status when the child has ended (and is reaped now), nullopt while it runs.
  std::expected<std::optional<ExitStatus>, IoError> try_wait();
  // Lets the child run on by itself: it is neither killed nor reaped by this object any more.
  void detach() noexcept;

  pid_t pid() const noexcept { return pid_; }

 private:
  ChildProcess(pid_t pid, UniqueFd output, bool own_group)
      : pid_(pid), output_(std::move(output)), own_group_(own_group) {}
  // Kills the child (and its process group, when it leads one) and reaps it.
  void kill_and_reap() noexcept;
  std::unexpected<IoError> time_out() noexcept;
  std::unexpected<IoError> stopped() noexcept;

  pid_t pid_ = -1;  // -1 once reaped
  UniqueFd output_;
  bool own_group_ = false;
};

struct CapturedRun {
  ExitStatus status;
  std::string output;
};

// Runs the command to its end and returns its standard output (at most `output_limit` bytes).
// A run that has not ended within `time_limit` is killed, with the process group it leads,
// reaped, and fails with TimedOut; one whose `stop_fd` (when not -1) becomes readable, the
// same at once, failing with Interrupted.
std::expected<CapturedRun, IoError> run_capturing_output(
    const ChildCommand& command, std::size_t output_limit,
    std::chrono::milliseconds time_limit = std::chrono::milliseconds::max(), int stop_fd = -1);

}  // namespace platform
