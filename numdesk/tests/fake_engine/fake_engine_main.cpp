// A stand-in for the engine program, scripted by the pool's tests. FAKE_ENGINE_START says how
// it starts: "serve" (the default), "exit" (ends with exit code 3 before connecting), "hang"
// (never connects) or "refuse-fonts" (connects, closes its end at once and ends 3 s later). Once
// serving, it keeps the font request in FAKE_ENGINE_FONT_DIR/<pid> when that is set, and each
// request's id says how to answer: "reply:<file>" sends the file's bytes as the reply, "length:<N>"
// announces N bytes and sends none, "exit" ends without a reply; any other id gets an empty
// reply. With FAKE_ENGINE_COUNT_GATES set, a page count asked under any other id is held: the
// engine writes its process id to "<file>.asked", waits until "<file>.go" exists, and answers with
// the file's size as its page count. It ends when the pool closes its pipe.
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
  // Written aside and renamed, so a test never reads the marker half written: a pid read as
  // 0 would make its kill() signal the test's whole process group.
  const std::string marker = file + ".asked";
  std::ofstream(marker + ".part") << ::getpid();
  std::rename((marker + ".part").c_str(), marker.c_str());
  while (!std::ifstream(file + ".go")) ::usleep(5000);
  numerel::ResponseWrapper reply;
  reply.mutable_count_pages()->set_page_count(static_cast<std::uint32_t>(FileBytes(file).size()));
  et::send_frame(pipe, reply.SerializeAsString());
}

bool IsDirective(const std::string& id) {
  return id == "exit" || id.starts_with("reply:") || id.starts_with("length:");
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
    else
      Answer(*pipe, request.id());
  }
  return 1;
}
