#pragma once
// The engine program as end-to-end tests drive it: started with its command line and an
// environment of the test's choosing, its output kept in files, and a client that speaks the
// pipe protocol's framing on its own (not through the engine's code). It holds no message
// classes, so the engine's tests and the desktop's (each with its own schema copy) share it.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_socket.hpp"

namespace numerengine::testing {

class EngineProcess {
 public:
  // Starts the engine with `arguments`. `environment` is added to (or, with nullopt, taken
  // from) the test's own; standard output and error go to files in `dir`. A `launcher` (a
  // program found on PATH and its arguments, as strace) starts the engine instead.
  EngineProcess(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
                const std::map<std::string, std::optional<std::string>>& environment = {},
                const std::vector<std::string>& launcher = {});
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // The exit code once the engine has ended; nullopt (and the engine killed) when it has not
  // ended within `limit`, or ended by a signal.
  std::optional<int> wait(std::chrono::seconds limit = std::chrono::seconds(60));
  std::string standard_output() const;
  std::string standard_error() const;
  // -1 once it has been waited for.
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_, err_;
};

// Connects to the engine's socket once it listens (waiting up to `limit`).
std::optional<platform::LocalStream> connect_when_listening(
    const std::filesystem::path& socket, std::chrono::seconds limit = std::chrono::seconds(30));

// One frame: the 4-byte big-endian length, then the bytes.
void send_frame(platform::LocalStream& stream, const std::string& bytes);
// The bytes of the next frame; nullopt when the engine closed the socket instead.
std::optional<std::string> receive_frame(platform::LocalStream& stream);

// Sends the request and reads one response; `Response` is ResponseWrapper of either schema copy.
template <typename Response, typename Request>
Response exchange_messages(platform::LocalStream& stream, const Request& request) {
  send_frame(stream, request.SerializeAsString());
  Response response;
  std::optional<std::string> bytes = receive_frame(stream);
  EXPECT_TRUE(bytes) << "no response to " << request.uri();
  if (bytes) {
    EXPECT_TRUE(response.ParseFromString(*bytes));
  }
  return response;
}

// The engine program under test.
std::filesystem::path engine_binary();

}  // namespace numerengine::testing
