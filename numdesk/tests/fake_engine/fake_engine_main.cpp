// A stand-in for the engine program, scripted by the pool's tests. FAKE_ENGINE_START says how
// it starts: "serve" (the default), "exit" (ends with exit code 3 before connecting), "hang"
// (never connects) or "refuse-fonts" (connects, closes its end at once and ends 3 s later). Once
// serving, it keeps the font request in FAKE_ENGINE_FONT_DIR/<pid> when that is set, and each
// request's id says how to answer: "reply:<file>" sends the file's bytes as the reply, "length:<N>"
// announces N bytes and sends none, "exit" ends without a reply, "hang-up:<file>" replies, closes
// its pipe, writes <file> and lives on until "<file>.go" exists; any other id gets an empty
// reply. With FAKE_ENGINE_COUNT_GATES set, a page count asked under any other id is held: the
// engine writes its process id to "<file>.asked", waits until "<file>.go" exists, answers with
// the file's size as its page count, and then writes "<file>.answered". It ends when the pool
// closes its pipe.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine_client.hpp"
#include "platform/frame.hpp"
#include "platform/pipe_name.hpp"
#include "protocol/numerel.pb.h"

namespace {

namespace et = numerengine::testing;

std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

[[noreturn]] void WaitForever() {
  while (true) ::pause();
}

std::string FileBytes(const std::string& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

// Written aside and renamed, so that a test never reads a marker half written.
void WriteMarker(const std::string& marker, const std::string& text) {
  std::ofstream(marker + ".part") << text;
  std::rename((marker + ".part").c_str(), marker.c_str());
}

// A pipe that fails its writer while the engine still runs, as a pool's idle engine may have.
[[noreturn]] void HangUp(std::optional<platform::LocalStream>& pipe, const std::string& marker) {
  et::send_frame(*pipe, "");
  pipe.reset();
  WriteMarker(marker, std::to_string(::getpid()));
  // Bounded, so that no engine outlives a test that failed before it let this one go.
  for (int waited = 0; waited < 12000 && !std::ifstream(marker + ".go"); ++waited) ::usleep(5000);
  std::_Exit(0);
}

void Answer(platform::LocalStream& pipe, const std::string& directive) {
  if (directive == "exit") std::_Exit(0);
  if (directive.starts_with("reply:")) {
    et::send_frame(pipe, FileBytes(directive.substr(6)));
  } else if (directive.starts_with("length:")) {
    const auto length = static_cast<std::uint32_t>(std::stoul(directive.substr(7)));
    const std::string header = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                                static_cast<char>(length >> 8), static_cast<char>(length)};
    (void)pipe.write_all(header);
  } else {
    et::send_frame(pipe, "");
  }
}

std::string RequestedFile(const numerel::RequestWrapper& request) {
  std::string path;
  for (const std::uint32_t unit : request.count_pages().file_path().chars())
    path += static_cast<char>(unit);
  return path;
}

void AnswerGatedCount(platform::LocalStream& pipe, const std::string& file) {
  // Never read half written: a pid read as 0 would make a test's kill() signal its whole
  // process group.
  WriteMarker(file + ".asked", std::to_string(::getpid()));
  while (!std::ifstream(file + ".go")) ::usleep(5000);
  numerel::ResponseWrapper reply;
  reply.mutable_count_pages()->set_page_count(static_cast<std::uint32_t>(FileBytes(file).size()));
  et::send_frame(pipe, reply.SerializeAsString());
  WriteMarker(file + ".answered", std::to_string(::getpid()));
}

bool IsDirective(const std::string& id) {
  return id == "exit" || id.starts_with("reply:") || id.starts_with("length:") ||
         id.starts_with("hang-up:");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "connect-to-server") return 2;
  const std::string start = Setting("FAKE_ENGINE_START", "serve");
  if (start == "exit") return 3;
  if (start == "hang") WaitForever();

  auto path = platform::socket_path_of_pipe_name(argv[2]);
  if (!path) return 1;
  std::optional<platform::LocalStream> pipe;
  if (auto connected = platform::LocalStream::connect(*path)) pipe.emplace(std::move(*connected));
  if (!pipe) return 1;
  if (start == "refuse-fonts") {
    pipe.reset();
    ::sleep(3);
    return 1;
  }

  const std::optional<std::string> fonts = et::receive_frame(*pipe);
  if (!fonts) return 1;
  if (const std::string folder = Setting("FAKE_ENGINE_FONT_DIR", ""); !folder.empty())
    std::ofstream(folder + "/" + std::to_string(::getpid()), std::ios::binary) << *fonts;

  while (const std::optional<std::string> frame = et::receive_frame(*pipe)) {
    numerel::RequestWrapper request;
    if (!request.ParseFromString(*frame)) return 1;
    if (request.has_count_pages() && !IsDirective(request.id()) &&
        !Setting("FAKE_ENGINE_COUNT_GATES", "").empty())
      AnswerGatedCount(*pipe, RequestedFile(request));
    else if (request.id().starts_with("hang-up:"))
      HangUp(pipe, request.id().substr(8));
    else
      Answer(*pipe, request.id());
  }
  return 1;
}
