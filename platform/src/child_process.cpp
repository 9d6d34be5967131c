#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "platform/search_path.hpp"

extern char** environ;

namespace platform {
namespace {

// The spawn's settings, released however spawn() returns.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The child starts with no blocked signals and with SIGPIPE's default action, whatever ours
// are, so that a tool writing to a closed pipe ends as it would from a shell.
int reset_signals(posix_spawnattr_t& attributes) {
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (int error = posix_spawnattr_setsigmask(&attributes, &none); error != 0) return error;
  if (int error = posix_spawnattr_setsigdefault(&attributes, &defaults); error != 0) return error;
  return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Our environment with the command's settings applied.
std::vector<std::string> environment_of(const std::vector<EnvironmentSetting>& settings) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::ranges::any_of(
        settings, [name](const EnvironmentSetting& setting) { return setting.name == name; });
    if (!replaced) variables.emplace_back(text);
  }
  for (const EnvironmentSetting& setting : settings)
    if (setting.value) variables.push_back(setting.name + "=" + *setting.value);
  return variables;
}

// Milliseconds until the deadline for poll: -1 for none, 0 once it has passed.
int poll_timeout(std::chrono::steady_clock::time_point deadline) {
  if (deadline == std::chrono::steady_clock::time_point::max()) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
}

enum class Awaited { kReadable, kDeadline, kStopped };

// Waits until `fd` is readable, the deadline passes or `stop_fd` (ignored when -1) is readable;
// a stop wins over the rest.
std::expected<Awaited, IoError> await_readable(int fd,
                                               std::chrono::steady_clock::time_point deadline,
                                               int stop_fd) {
  while (true) {
    const int timeout = poll_timeout(deadline);
    std::array<pollfd, 2> entries{{{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}}};
    const int ready = ::poll(entries.data(), entries.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    if (entries[1].revents != 0) return Awaited::kStopped;
    if (ready > 0) return Awaited::kReadable;
    if (timeout == 0) return Awaited::kDeadline;
  }
}

ExitStatus status_of(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw))
    status.code = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw))
    status.signal = WTERMSIG(raw);
  return status;
}

// Everything the forked child does before exec, prepared by the parent: after fork only
// async-signal-safe calls are made.
struct ForkPlan {
  const char* program = nullptr;
  char** argv = nullptr;
  char** envp = nullptr;
  int input = -1;   // becomes standard input
  int output = -1;  // standard output, or -1 to keep ours
  int error = -1;   // standard error, or -1 to keep ours
  bool error_to_output = false;
  int passed = -1;  // becomes kPassedDescriptor, or -1
  int folder = -1;  // the child's working folder, or -1 to keep ours
  int close_from = STDERR_FILENO + 1;
  bool own_group = false;
  pid_t parent = 0;
  int report = -1;  // close-on-exec pipe: the exec's errno goes there when it fails
};

[[noreturn]] void run_forked_child(const ForkPlan& plan) {
  // Set first, then the parent checked: a parent that ended before this call has no death
  // left to signal.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != plan.parent) ::_exit(127);
  if (plan.own_group) ::setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  bool ok = plan.folder < 0 || ::fchdir(plan.folder) == 0;
  if (ok) ok = ::dup2(plan.input, STDIN_FILENO) >= 0;
  if (ok && plan.output >= 0) ok = ::dup2(plan.output, STDOUT_FILENO) >= 0;
  if (ok && plan.error_to_output) ok = ::dup2(STDOUT_FILENO, STDERR_FILENO) >= 0;
  if (ok && plan.error >= 0) ok = ::dup2(plan.error, STDERR_FILENO) >= 0;
  if (ok && plan.passed >= 0) ok = ::dup2(plan.passed, kPassedDescriptor) >= 0;
  if (ok) {
    // The report pipe stays (close-on-exec) so that a failed exec can still say why.
    for (int fd = plan.close_from; fd < plan.report; ++fd) ::close(fd);
    ::syscall(SYS_close_range, plan.report + 1, ~0U, 0);
    ::execve(plan.program, plan.argv, plan.envp);
  }
  const int failure = errno;
  [[maybe_unused]] const ssize_t told = ::write(plan.report, &failure, sizeof failure);
  ::_exit(127);
}

// Starts the plan's program in a forked child; the exec's failure is the spawn's.
std::expected<pid_t, IoError> fork_and_exec(ForkPlan plan) {
  std::array<int, 2> report{};
  if (::pipe2(report.data(), O_CLOEXEC) != 0) return std::unexpected(IoError::last_os_error());
  UniqueFd read_report(report[0]);
  UniqueFd low_report(report[1]);
  // Above the numbers that the child's own descriptors take.
  UniqueFd write_report(::fcntl(low_report.get(), F_DUPFD_CLOEXEC, kPassedDescriptor + 1));
  if (!write_report.valid()) return std::unexpected(IoError::last_os_error());
  low_report.reset();
  plan.report = write_report.get();
  plan.parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(IoError::last_os_error());
  if (pid == 0) run_forked_child(plan);
  write_report.reset();
  int failure = 0;
  ssize_t got = 0;
  while ((got = ::read(read_report.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(IoError::from_errno(failure));
  }
  return pid;
}

// The first descriptor that the child does not keep.
int first_closed_descriptor(const ChildCommand& command) {
  return command.passed_fd >= 0 ? kPassedDescriptor + 1 : STDERR_FILENO + 1;
}

bool discards_output(ChildOutput output) {
  return output == ChildOutput::Discard || output == ChildOutput::DiscardAll;
}

// The command line and environment as exec takes them. They point into the command and into
// this object, which therefore stays where it was made.
class ExecArguments {
 public:
  explicit ExecArguments(const ChildCommand& command) {
    argv_.reserve(command.arguments.size() + 2);
    argv_.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& argument : command.arguments)
      argv_.push_back(const_cast<char*>(argument.c_str()));
    argv_.push_back(nullptr);
    if (!command.environment.empty()) {
      variables_ = environment_of(command.environment);
      for (std::string& variable : variables_) envp_.push_back(variable.data());
      envp_.push_back(nullptr);
    }
  }
  ExecArguments(const ExecArguments&) = delete;
  ExecArguments& operator=(const ExecArguments&) = delete;

  char** argv() { return argv_.data(); }
  char** envp() { return envp_.empty() ? environ : envp_.data(); }

 private:
  std::vector<char*> argv_;
  std::vector<std::string> variables_;
  std::vector<char*> envp_;
};

// Our ends of what the child is given: the write end of the output pipe and the copy of the
// passed file, each -1 when there is none.
struct ChildDescriptors {
  int output_pipe = -1;
  int passed = -1;
};

// posix_spawn's attributes: signals reset, and the child's own process group if asked for.
int set_spawn_attributes(posix_spawnattr_t& attributes, bool own_process_group) {
  int error = reset_signals(attributes);
  if (error != 0 || !own_process_group) return error;
  short flags = 0;
  error = posix_spawnattr_getflags(&attributes, &flags);
  if (error == 0) error = posix_spawnattr_setpgroup(&attributes, 0);
  if (error == 0)
    error =
        posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
  return error;
}

// posix_spawn's file actions: the child's standard descriptors and passed file. An errno value.
int set_spawn_file_actions(posix_spawn_file_actions_t& actions, const ChildCommand& command,
                           ChildOutput output, const ChildDescriptors& ours) {
  int error = command.folder_fd >= 0
                  ? posix_spawn_file_actions_addfchdir_np(&actions, command.folder_fd)
                  : 0;
  if (error == 0)
    error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (error == 0 && output == ChildOutput::Capture)
    error = posix_spawn_file_actions_adddup2(&actions, ours.output_pipe, STDOUT_FILENO);
  if (error == 0 && discards_output(output))
    error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (error == 0 && output == ChildOutput::Inherit && command.output_fd >= 0)
    error = posix_spawn_file_actions_adddup2(&actions, command.output_fd, STDOUT_FILENO);
  if (error == 0 && output == ChildOutput::DiscardAll)
    error = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (error == 0 && command.error_fd >= 0 && output != ChildOutput::DiscardAll)
    error = posix_spawn_file_actions_adddup2(&actions, command.error_fd, STDERR_FILENO);
  if (error == 0 && ours.passed >= 0)
    error = posix_spawn_file_actions_adddup2(&actions, ours.passed, kPassedDescriptor);
  // Descriptors that we inherited ourselves without close-on-exec (a launcher's pipe, a file
  // a parent left open) are closed too: the child gets standard input, output and error, and
  // the one file passed to it, only.
  if (error == 0)
    error = posix_spawn_file_actions_addclosefrom_np(&actions, first_closed_descriptor(command));
  return error;
}

std::expected<pid_t, IoError> start_with_posix_spawn(const ChildCommand& command,
                                                     ChildOutput output, ExecArguments& arguments,
                                                     const ChildDescriptors& ours) {
  SpawnSetup setup;
  int error = set_spawn_file_actions(setup.actions_, command, output, ours);
  if (error == 0) error = set_spawn_attributes(setup.attributes_, command.own_process_group);
  pid_t pid = -1;
  if (error == 0)
    error = ::posix_spawnp(&pid, command.program.c_str(), &setup.actions_, &setup.attributes_,
                           arguments.argv(), arguments.envp());
  if (error != 0) return std::unexpected(IoError::from_errno(error));
  return pid;
}

// posix_spawn cannot ask for a signal at the parent's death: a child that ends with us is
// forked and exec'd by hand.
std::expected<pid_t, IoError> start_ending_with_parent(const ChildCommand& command,
                                                       ChildOutput output, ExecArguments& arguments,
                                                       const ChildDescriptors& ours) {
  std::string program = command.program;
  if (program.find('/') == std::string::npos) {
    const std::optional<std::filesystem::path> found = find_on_search_path(program);
    if (!found) return std::unexpected(IoError::from_errno(ENOENT));
    program = found->string();
  }
  UniqueFd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  UniqueFd null_output;
  if (discards_output(output)) null_output.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null_input.valid() || (!null_output.valid() && discards_output(output)))
    return std::unexpected(IoError::last_os_error());
  ForkPlan plan;
  plan.program = program.c_str();
  plan.argv = arguments.argv();
  plan.envp = arguments.envp();
  plan.input = null_input.get();
  plan.output = output == ChildOutput::Capture   ? ours.output_pipe
                : output == ChildOutput::Inherit ? command.output_fd
                                                 : null_output.get();
  plan.error_to_output = output == ChildOutput::DiscardAll;
  plan.error = output == ChildOutput::DiscardAll ? -1 : command.error_fd;
  plan.passed = ours.passed;
  plan.folder = command.folder_fd;
  plan.close_from = first_closed_descriptor(command);
  plan.own_group = command.own_process_group;
  return fork_and_exec(plan);
}

}  // namespace

std::string ExitStatus::text() const {
  if (code) return fmt::format("exit code {}", *code);
  return fmt::format("signal {}", signal);
}

std::expected<ChildProcess, IoError> ChildProcess::spawn(const ChildCommand& command,
                                                         ChildOutput output) {
  UniqueFd read_end, write_end;
  if (output == ChildOutput::Capture) {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected(IoError::last_os_error());
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
  }
  // dup2 onto the same number would leave close-on-exec set: the passed file goes through a
  // copy above the child's number first, which the child does not keep.
  UniqueFd passed;
  if (command.passed_fd >= 0) {
    passed.reset(::fcntl(command.passed_fd, F_DUPFD_CLOEXEC, kPassedDescriptor + 1));
    if (!passed.valid()) return std::unexpected(IoError::last_os_error());
  }
  const ChildDescriptors ours{write_end.get(), passed.get()};
  ExecArguments arguments(command);
  auto started = command.end_with_parent
                     ? start_ending_with_parent(command, output, arguments, ours)
                     : start_with_posix_spawn(command, output, arguments, ours);
  if (!started) return std::unexpected(std::move(started.error()));
  // Only the child may hold the write end, or reading would never see the end of the output.
  write_end.reset();
  return ChildProcess(*started, std::move(read_end), command.own_process_group);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_(std::move(other.output_)),
      own_group_(other.own_group_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    pid_ = std::exchange(other.pid_, -1);
    output_ = std::move(other.output_);
    own_group_ = other.own_group_;
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

void ChildProcess::kill_and_reap() noexcept {
  output_.reset();
  if (pid_ < 0) return;
  // Until it is reaped the child keeps its number, and so its group's: neither can name
  // another process yet.
  ::kill(own_group_ ? -pid_ : pid_, SIGKILL);
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

std::unexpected<IoError> ChildProcess::time_out() noexcept {
  kill_and_reap();
  return std::unexpected(IoError(IoErrorKind::TimedOut, "the program did not end in time"));
}

std::unexpected<IoError> ChildProcess::stopped() noexcept {
  kill_and_reap();
  return std::unexpected(IoError(IoErrorKind::Interrupted, "the program was stopped"));
}

std::expected<std::string, IoError> ChildProcess::read_output(
    std::size_t limit, std::chrono::steady_clock::time_point deadline, int stop_fd) {
  std::string text;
  if (!output_.valid()) return text;
  std::array<char, 65536> buffer{};
  while (true) {
    auto readable = await_readable(output_.get(), deadline, stop_fd);
    if (!readable) return std::unexpected(std::move(readable.error()));
    if (*readable == Awaited::kDeadline) return time_out();
    if (*readable == Awaited::kStopped) return stopped();
    const ssize_t count = ::read(output_.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    if (count == 0) break;
    if (text.size() + static_cast<std::size_t>(count) > limit) {
      kill_and_reap();
      return std::unexpected(IoError(IoErrorKind::InvalidData,
                                     fmt::format("the program wrote more than {} bytes", limit)));
    }
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  output_.reset();
  return text;
}

std::expected<ExitStatus, IoError> ChildProcess::wait(
    std::chrono::steady_clock::time_point deadline, int stop_fd) {
  // A child blocked on a full pipe that nobody reads would never end.
  output_.reset();
  if (pid_ < 0) return std::unexpected(IoError(IoErrorKind::InvalidInput, "the child has ended"));
  if (deadline != std::chrono::steady_clock::time_point::max() || stop_fd >= 0) {
    // The child's pidfd becomes readable when it ends.
    UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    if (ended.valid()) {
      auto readable = await_readable(ended.get(), deadline, stop_fd);
      if (!readable) return std::unexpected(std::move(readable.error()));
      if (*readable == Awaited::kDeadline) return time_out();
      if (*readable == Awaited::kStopped) return stopped();
    } else if (errno != ENOSYS) {
      return std::unexpected(IoError::last_os_error());
    }  // a kernel without pidfds: the output's end was bounded, the exit is waited for
  }
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0) {
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
  pid_ = -1;
  return status_of(raw);
}

std::expected<std::optional<ExitStatus>, IoError> ChildProcess::try_wait() {
  if (pid_ < 0) return std::unexpected(IoError(IoErrorKind::InvalidInput, "the child has ended"));
  int raw = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid_, &raw, WNOHANG)) < 0) {
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
  if (ended == 0) return std::nullopt;
  pid_ = -1;
  output_.reset();
  return status_of(raw);
}

void ChildProcess::detach() noexcept {
  output_.reset();
  pid_ = -1;
}

std::expected<CapturedRun, IoError> run_capturing_output(const ChildCommand& command,
                                                         std::size_t output_limit,
                                                         std::chrono::milliseconds time_limit,
                                                         int stop_fd) {
  const auto deadline = time_limit == std::chrono::milliseconds::max()
                            ? std::chrono::steady_clock::time_point::max()
                            : std::chrono::steady_clock::now() + time_limit;
  auto child = ChildProcess::spawn(command, ChildOutput::Capture);
  if (!child) return std::unexpected(std::move(child.error()));
  auto output = child->read_output(output_limit, deadline, stop_fd);
  if (!output) return std::unexpected(std::move(output.error()));
  auto status = child->wait(deadline, stop_fd);
  if (!status) return std::unexpected(std::move(status.error()));
  return CapturedRun{*status, std::move(*output)};
}

}  // namespace platform
