/*
 * Drives an engine from tests. Free functions build count and stamp requests and trade one framed
 * request for one response. EngineSession starts run-server on engine.sock inside a folder it
 * creates, optionally through a launcher, and keeps one connected stream. Requests go out with
 * send, or with start and start_together when the responses are read later with receive. stop
 * closes the stream and then waits, while kill ends the engine at once.
 */
#include "engine_process.hpp"

#include <signal.h>

#include <fmt/format.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/frame.hpp"

#include "server/os_string.hpp"

namespace numerengine::testing {
namespace {

using numerlib::server::os_string_from_path;

// Creates the folder and returns it so the call can sit inside the constructor's initialiser list,
// before the engine starts in that folder.
const std::filesystem::path& made(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

numerel::ResponseWrapper exchange(platform::LocalStream& stream,
                                  const numerel::RequestWrapper& request) {
  return exchange_messages<numerel::ResponseWrapper>(stream, request);
}

numerel::RequestWrapper count_request(const std::filesystem::path& path, const std::string& id) {
  numerel::RequestWrapper request;
  request.set_id(id);
  request.set_uri("/nmv/countpages");
  *request.mutable_count_pages()->mutable_file_path() = os_string_from_path(path);
  return request;
}

numerel::RequestWrapper numbered_stamp(const std::filesystem::path& file, const std::string& prefix,
                                       int pages, int digits) {
  numerel::RequestWrapper request;
  request.set_uri("/nmv/stamp");
  numerel::StampRequest& stamp = *request.mutable_stamp();
  *stamp.mutable_file_path() = os_string_from_path(file);
  for (int i = 0; i < pages; ++i) {
    numerel::StampSpec& spec = *stamp.add_stamp_specs();
    // Zero-padded to `digits` places: prefix "p" with digits 3 gives p001, p002 and so on, one
    // spec per page.
    spec.set_text(fmt::format("{}{:0{}}", prefix, i + 1, digits));
    spec.set_location(numerel::BottomRight);
    spec.set_font_size_in_points(11);
    spec.set_distance_in_points(10);
  }
  stamp.set_font("Helvetica");
  return request;
}

EngineSession::Environment traced_engine_environment(const std::filesystem::path& data) {
  return {{"XDG_DATA_HOME", data.string()},
          {"NUMERENGINE_LOG", "warn"},
          {"ASAN_OPTIONS", "detect_leaks=0"}};
}

EngineSession::EngineSession(const std::filesystem::path& dir, const Environment& environment,
                             const std::vector<std::string>& launcher)
    : launched_(!launcher.empty()),
      engine_(made(dir), {"run-server", (dir / "engine.sock").string()}, environment, launcher),
      stream_(connect_when_listening(dir / "engine.sock")) {}

pid_t EngineSession::pid() const {
  const pid_t started = engine_.pid();
  // With a launcher, the process that was started is the launcher, and the engine is read from
  // /proc as its first listed child; -1 when no child is listed.
  if (!launched_ || started < 0) return started;
  std::ifstream children(fmt::format("/proc/{}/task/{}/children", started, started));
  pid_t child = 0;
  return children >> child ? child : -1;
}

numerel::ResponseWrapper EngineSession::send(const numerel::RequestWrapper& request) {
  return exchange(*stream_, request);
}

numerel::ResponseWrapper EngineSession::send(
    const std::string& uri, const std::function<void(numerel::RequestWrapper&)>& fill) {
  numerel::RequestWrapper request;
  request.set_uri(uri);
  fill(request);
  return send(request);
}

void EngineSession::start(const numerel::RequestWrapper& request) {
  send_frame(*stream_, request.SerializeAsString());
}

void EngineSession::start_together(const std::vector<numerel::RequestWrapper>& requests) {
  std::string frames;
  for (const numerel::RequestWrapper& request : requests) {
    // All frames are joined and written in one call, so the engine can find several requests
    // already waiting.
    auto frame = platform::frame_of(request.SerializeAsString());
    ASSERT_TRUE(frame) << frame.error().text();
    frames += *frame;
  }
  auto written = stream_->write_all(frames);
  EXPECT_TRUE(written) << written.error().text();
}

numerel::ResponseWrapper EngineSession::receive() {
  numerel::ResponseWrapper reply;
  // When the stream ends, the empty string parses into a default response with no member set.
  reply.ParseFromString(receive_frame(*stream_).value_or(""));
  return reply;
}

numerel::ResponseWrapper EngineSession::save(const std::optional<std::filesystem::path>& new_path) {
  return send("/nmv/save", [&](numerel::RequestWrapper& request) {
    // Calling mutable_save sets the save member even when no new path is given.
    request.mutable_save();
    if (new_path) *request.mutable_save()->mutable_file_path() = os_string_from_path(*new_path);
  });
}

numerel::ResponseWrapper EngineSession::undo(const std::filesystem::path& file) {
  return send("/nmv/undo", [&](numerel::RequestWrapper& request) {
    *request.mutable_undo()->mutable_file_path() = os_string_from_path(file);
  });
}

numerel::ResponseWrapper EngineSession::count(const std::filesystem::path& file) {
  return send(count_request(file, "1"));
}

bool EngineSession::save_goes_unanswered() {
  numerel::RequestWrapper request;
  request.set_uri("/nmv/save");
  start(request);
  // True when the stream ends with no frame.
  return !receive_frame(*stream_).has_value();
}

void EngineSession::stop(std::chrono::seconds limit) {
  // The stream is closed before the wait, because the engine exits only once its client has gone;
  // the wait is skipped when no process was started.
  stream_.reset();
  if (engine_.pid() > 0) engine_.wait(limit);
}

// Started without a launcher: a launcher killed would leave the engine running.
void EngineSession::kill() {
  if (engine_.pid() > 0) ::kill(engine_.pid(), SIGKILL);
  // With no limit this blocks until the killed process has been reaped.
  engine_.wait();
}

}  // namespace numerengine::testing
