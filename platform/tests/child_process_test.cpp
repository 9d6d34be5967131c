// Child programs: arguments reach them unchanged (no shell), their input is empty, their output
// is captured and bounded, and none outlives its owner or inherits our descriptors.
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/local_socket.hpp"
#include "numerel_test/temp_dir.hpp"
#include "socket_test_support.hpp"

namespace platform {
namespace {

CapturedRun run(const std::string& program, std::vector<std::string> arguments,
                std::size_t limit = 1 << 20) {
  auto result = run_capturing_output({program, std::move(arguments)}, limit);
  EXPECT_TRUE(result) << program << ": " << result.error().text();
  return result ? *result : CapturedRun{};
}

TEST(ChildProcess, ArgumentsArePassedLiterallyWithoutAShell) {
  const CapturedRun result = run("printf", {"%s|", "a b", "$(id)", ";", "*", "`x`", "", "\xff"});
  EXPECT_TRUE(result.status.success());
  EXPECT_EQ(result.output, "a b|$(id)|;|*|`x`||\xff|");
}

TEST(ChildProcess, StandardInputIsEmpty) {
  // cat would wait for a terminal or copy our input if either were inherited.
  const CapturedRun result = run("cat", {});
  EXPECT_TRUE(result.status.success());
  EXPECT_EQ(result.output, "");
}

TEST(ChildProcess, ExitCodesAndSignalsAreReported) {
  const CapturedRun failed = run("sh", {"-c", "echo partial; exit 3"});
  EXPECT_FALSE(failed.status.success());
  EXPECT_EQ(failed.status.code, 3);
  EXPECT_EQ(failed.status.text(), "exit code 3");
  EXPECT_EQ(failed.output, "partial\n");

  const CapturedRun killed = run("sh", {"-c", "kill -9 $$"});
  EXPECT_FALSE(killed.status.success());
  EXPECT_FALSE(killed.status.code);
  EXPECT_EQ(killed.status.text(), "signal 9");
}

TEST(ChildProcess, AProgramThatCannotStartIsASystemError) {
  auto missing = run_capturing_output({"numerel-no-such-program", {}}, 100);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);

  testing::TempDir dir;
  auto folder = run_capturing_output({dir.path().string(), {}}, 100);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind(), IoErrorKind::PermissionDenied);
}

TEST(ChildProcess, OutputBeyondTheLimitIsRefusedAndTheChildEnds) {
  // Without the limit this would read forever.
  auto endless = run_capturing_output({"yes", {}}, 100000);
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.error().kind(), IoErrorKind::InvalidData);

  const CapturedRun exact = run("head", {"-c", "100000", "/dev/zero"}, 100000);
  EXPECT_EQ(exact.output.size(), 100000u);
}

TEST(ChildProcess, InheritsNoneOfOurDescriptors) {
  testing::TempDir dir;
  auto listener = LocalListener::listen(dir.path() / "s");
  ASSERT_TRUE(listener);
  auto client = LocalStream::connect(dir.path() / "s");
  ASSERT_TRUE(client);
  // What a launcher may leave us without close-on-exec: an open file and a pipe.
  const std::filesystem::path file = dir.path() / "open.pdf";
  const int leaked_file = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(leaked_file, 0);
  int leaked_pipe[2] = {-1, -1};
  ASSERT_EQ(::pipe(leaked_pipe), 0);

  // The child lists its own descriptors: 0 to 2, and the lowest free one, which ls opens to list.
  const CapturedRun result = run("ls", {"/proc/self/fd"});
  for (int fd : {leaked_file, leaked_pipe[0], leaked_pipe[1]}) ::close(fd);
  std::set<int> open;
  std::istringstream lines(result.output);
  for (int fd = 0; lines >> fd;) open.insert(fd);
  EXPECT_EQ(open, (std::set<int>{0, 1, 2, 3})) << result.output;
}

TEST(ChildProcess, ADroppedChildIsKilledAndReaped) {
  pid_t pid = -1;
  {
    auto child = ChildProcess::spawn({"sleep", {"60"}}, ChildOutput::Discard);
    ASSERT_TRUE(child);
    pid = child->pid();
    ASSERT_EQ(::kill(pid, 0), 0);
  }
  // Reaped: not even a zombie is left under that number.
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, DiscardedOutputGoesNowhere) {
  auto child = ChildProcess::spawn({"sh", {"-c", "test \"$(readlink /proc/$$/fd/1)\" = /dev/null"}},
                                   ChildOutput::Discard);
  ASSERT_TRUE(child);
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

TEST(ChildProcess, DiscardingAllOutputSilencesStandardErrorToo) {
  auto child = ChildProcess::spawn(
      {"sh", {"-c", "test \"$(readlink /proc/$$/fd/2)\" = /dev/null && echo lost >&2"}},
      ChildOutput::DiscardAll);
  ASSERT_TRUE(child);
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

// A child started to end with its parent is started by fork and exec: it gets what every
// child gets (literal arguments, no descriptors of ours, the errors of a failed start) and
// the standard error it is given; and when its parent is killed with SIGKILL, it ends too.
TEST(ChildProcess, AChildThatEndsWithItsParent) {
  ChildCommand words{"printf", {"%s|", "a b", "$(id)", ""}};
  words.end_with_parent = true;
  auto said = run_capturing_output(words, 100);
  ASSERT_TRUE(said) << said.error().text();
  EXPECT_EQ(said->output, "a b|$(id)||");

  ChildCommand missing{"numerel-no-such-program", {}};
  missing.end_with_parent = true;
  auto not_found = run_capturing_output(missing, 100);
  ASSERT_FALSE(not_found);
  EXPECT_EQ(not_found.error().kind(), IoErrorKind::NotFound);

  // The standard error given, and nothing else of ours, by either way of starting.
  testing::TempDir dir;
  for (const bool ends_with_parent : {true, false}) {
    const int errors =
        ::open((dir.path() / "errors").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errors, 0);
    ChildCommand listing{"sh", {"-c", "ls /proc/$$/fd; echo oops >&2"}};
    listing.end_with_parent = ends_with_parent;
    listing.error_fd = errors;
    auto listed = run_capturing_output(listing, 1000);
    ::close(errors);
    ASSERT_TRUE(listed) << listed.error().text() << ends_with_parent;
    std::set<int> open;
    std::istringstream lines(listed->output);
    for (int fd = 0; lines >> fd;) open.insert(fd);
    EXPECT_EQ(open, (std::set<int>{0, 1, 2})) << listed->output;
    EXPECT_EQ(numerel_test::read_file(dir.path() / "errors"), "oops\n") << ends_with_parent;
  }

  // A parent of its own, which starts the child, reports its number and is then killed.
  int report[2] = {-1, -1};
  ASSERT_EQ(::pipe(report), 0);
  const pid_t parent = ::fork();
  if (parent == 0) {
    ChildCommand sleeper{"sleep", {"300"}};
    sleeper.end_with_parent = true;
    auto child = ChildProcess::spawn(sleeper, ChildOutput::Discard);
    const pid_t pid = child ? child->pid() : -1;
    if (::write(report[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
    child->detach();
    ::pause();
    ::_exit(0);
  }
  ::close(report[1]);
  pid_t child = -1;
  ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ::close(report[0]);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(parent, SIGKILL), 0);
  ASSERT_EQ(::waitpid(parent, nullptr, 0), parent);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::kill(child, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(::kill(child, 0), 0) << "the child outlived its parent";
  if (::kill(child, 0) == 0) ::kill(child, SIGKILL);
}

TEST(ChildProcess, EnvironmentSettingsReplaceOrRemoveOurVariables) {
  testing::ScopedEnv replaced("NUMEREL_TEST_REPLACED", "ours");
  testing::ScopedEnv removed("NUMEREL_TEST_REMOVED", "ours");
  testing::ScopedEnv kept("NUMEREL_TEST_KEPT", "ours");
  auto result = run_capturing_output(
      {"env", {}, {{"NUMEREL_TEST_REPLACED", "child's"}, {"NUMEREL_TEST_REMOVED", std::nullopt}}},
      1 << 20);
  ASSERT_TRUE(result) << result.error().text();
  std::multiset<std::string> variables;
  std::istringstream lines(result->output);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("NUMEREL_TEST_")) variables.insert(line);
  EXPECT_EQ(variables, (std::multiset<std::string>{"NUMEREL_TEST_KEPT=ours",
                                                   "NUMEREL_TEST_REPLACED=child's"}));
}

// Both starts (spawn, and fork for a child that ends with us) give the child our file as its
// standard output.
TEST(ChildProcess, OutputCanGoToAFileOfOurs) {
  testing::TempDir dir;
  for (const bool end_with_parent : {false, true}) {
    const std::filesystem::path path = dir.path() / (end_with_parent ? "forked" : "spawned");
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
    ChildCommand command{"printf", {"%s", "to the file"}};
    command.output_fd = file.get();
    command.end_with_parent = end_with_parent;
    auto child = ChildProcess::spawn(command, ChildOutput::Inherit);
    ASSERT_TRUE(child);
    auto status = child->wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->success());
    std::ifstream written(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "to the file")
        << end_with_parent;
  }
}

// A stop descriptor ends a child at once, whether its output is still read or its end waited
// for, with the programs it started; a run that is never stopped is not disturbed by it.
TEST(ChildProcess, AStopDescriptorEndsTheChildAtOnce) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
  UniqueFd stop_read(ends[0]);
  UniqueFd stop_write(ends[1]);
  auto quick =
      run_capturing_output({"echo", {"done"}}, 100, std::chrono::seconds(60), stop_read.get());
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->output, "done\n");

  ASSERT_EQ(::write(stop_write.get(), "x", 1), 1);
  const auto started = std::chrono::steady_clock::now();
  ChildCommand hangs{"sh", {"-c", "sleep 60 & wait"}};
  hangs.own_process_group = true;
  auto read = run_capturing_output(hangs, 100, std::chrono::seconds(60), stop_read.get());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), IoErrorKind::Interrupted);

  auto child = ChildProcess::spawn(hangs, ChildOutput::Discard);
  ASSERT_TRUE(child);
  const pid_t group = child->pid();
  auto waited = child->wait(std::chrono::steady_clock::time_point::max(), stop_read.get());
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().kind(), IoErrorKind::Interrupted);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  errno = 0;
  EXPECT_EQ(::kill(-group, 0), -1) << "the group's sleep is gone too";
  EXPECT_EQ(errno, ESRCH);
}

// The folder given is the child's working folder, by either way of starting; ours is kept.
TEST(ChildProcess, StartsInTheFolderGiven) {
  testing::TempDir dir;
  const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.valid());
  const std::filesystem::path ours = std::filesystem::current_path();
  for (const bool ends_with_parent : {true, false}) {
    ChildCommand where{"pwd", {"-P"}};
    where.end_with_parent = ends_with_parent;
    where.folder_fd = folder.get();
    auto said = run_capturing_output(where, 4096);
    ASSERT_TRUE(said) << said.error().text();
    EXPECT_EQ(said->output, std::filesystem::canonical(dir.path()).string() + "\n");
  }
  EXPECT_EQ(std::filesystem::current_path(), ours);
}

TEST(ChildProcess, TryWaitReapsOnlyAnEndedChild) {
  auto child = ChildProcess::spawn({"sleep", {"60"}}, ChildOutput::Discard);
  ASSERT_TRUE(child);
  auto running = child->try_wait();
  ASSERT_TRUE(running);
  EXPECT_FALSE(*running);
  ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
  std::optional<ExitStatus> ended;
  for (int tries = 0; tries < 500 && !ended; ++tries) {
    auto status = child->try_wait();
    ASSERT_TRUE(status);
    ended = *status;
    if (!ended) ::usleep(10'000);
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->signal, SIGTERM);
  EXPECT_EQ(child->pid(), -1);
}

TEST(ChildProcess, ADetachedChildRunsOn) {
  pid_t pid = -1;
  {
    auto child = ChildProcess::spawn({"sleep", {"60"}}, ChildOutput::Discard);
    ASSERT_TRUE(child);
    pid = child->pid();
    child->detach();
  }
  EXPECT_EQ(::kill(pid, 0), 0);
  // The test reaps it itself.
  ::kill(pid, SIGKILL);
  int raw = 0;
  EXPECT_EQ(::waitpid(pid, &raw, 0), pid);
}

}  // namespace
}  // namespace platform
