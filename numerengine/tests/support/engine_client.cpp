/*
 * Runs the engine binary as a child process for tests and speaks its socket framing. The
 * constructor merges the test's environment with overrides, reads standard input from /dev/null,
 * and sends output and errors to files under `dir`. `wait` polls until the child exits or time
 * runs out. The destructor kills and reaps any child not yet waited for. `connect_when_listening`
 * retries until the socket accepts, and the frame helpers send and read one length-prefixed
 * message each.
 */
#include "engine_client.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/frame.hpp"

extern char** environ;

namespace numerengine::testing {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ostringstream text;
  // Reads the whole file as raw bytes.
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

}  // namespace

std::filesystem::path engine_binary() { return NUMERENGINE_BINARY; }

EngineProcess::EngineProcess(const std::filesystem::path& dir,
                             const std::vector<std::string>& arguments,
                             const std::map<std::string, std::optional<std::string>>& environment,
                             const std::vector<std::string>& launcher)
    : out_(dir / "engine.out"), err_(dir / "engine.err") {
  // Copies the test's environment, dropping every name the map mentions. Only names with a value
  // are added back, so {"HOME", nullopt} removes HOME, and {"X", "1"} replaces X.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name is the text before the first '='.
    if (!environment.contains(text.substr(0, text.find('=')))) variables.push_back(text);
  }
  for (const auto& [name, value] : environment)
    if (value) variables.push_back(name + "=" + *value);

  // A launcher goes first, so it becomes the program posix_spawnp finds on PATH, and the engine's
  // path becomes its argument.
  std::vector<std::string> argv_text = launcher;
  argv_text.push_back(engine_binary().string());
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  // These pointers point into `argv_text` and `variables`, which must stay alive until the spawn
  // call returns.
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (auto& text : variables) envp.push_back(text.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sets descriptors 0, 1 and 2 in the child. The output files are truncated on each start.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number rather than setting errno. A pid of -1 makes `wait` and
  // the destructor skip the child.
  if (error != 0) {
    pid_ = -1;
    ADD_FAILURE() << "the engine did not start: " << std::strerror(error);
  }
}

EngineProcess::~EngineProcess() {
  // Until it is reaped, an exited child keeps its pid, so the kill cannot hit another process;
  // waitpid then reaps it.
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::optional<int> EngineProcess::wait(std::chrono::seconds limit) {
  if (pid_ < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (true) {
    // WNOHANG returns at once, so the deadline is checked about every 10 ms.
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the engine did not end in time";
      return std::nullopt;  // the destructor kills it
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Reaped, so the destructor will not signal the pid again.
  pid_ = -1;
  // A child ended by a signal gives nullopt instead of an exit code.
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// Each call re-reads the file, so it shows whatever the engine has written so far.
std::string EngineProcess::standard_output() const { return contents(out_); }
std::string EngineProcess::standard_error() const { return contents(err_); }

std::optional<platform::LocalStream> connect_when_listening(const std::filesystem::path& socket,
                                                            std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto stream = platform::LocalStream::connect(socket);
    if (stream) return std::move(*stream);
    const auto kind = stream.error().kind();
    // Only NotFound (no socket yet) and ConnectionRefused (no listener yet) are retried; any other
    // error fails at once. At least one attempt is made even with a zero limit.
    if ((kind != platform::IoErrorKind::NotFound &&
         kind != platform::IoErrorKind::ConnectionRefused) ||
        std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "cannot connect to " << socket << ": " << stream.error().text();
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void send_frame(platform::LocalStream& stream, const std::string& bytes) {
  auto frame = platform::frame_of(bytes);
  // The assertion returns from this function early, so nothing is written when framing fails.
  ASSERT_TRUE(frame) << frame.error().text();
  auto written = stream.write_all(*frame);
  EXPECT_TRUE(written) << written.error().text();
}

std::optional<std::string> receive_frame(platform::LocalStream& stream) {
  // The largest length a 4-byte prefix can state is allowed, so no frame is refused for its size.
  auto frame = platform::read_frame(stream, std::numeric_limits<std::uint32_t>::max());
  if (!frame) return std::nullopt;
  return std::string(frame->begin(), frame->end());
}

}  // namespace numerengine::testing
