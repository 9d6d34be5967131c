#include "pool/engine_launch.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/io_error_user_text.hpp"
#include "platform/log.hpp"
#include "platform/pipe_name.hpp"
#include "pool/engine_pipe_name.hpp"
#include "pool/guid_string.hpp"
#include "pool/pool_exceptions.hpp"

namespace numdesk {
namespace {

// A failure names the socket file, which the user can look at, not the internal pipe name.
platform::LocalListener CreatePipe(const std::string& pipeName) {
  auto path = platform::socket_path_of_pipe_name(pipeName);
  if (!path)
    throw wkx::CreatePipeFailedException("for the engine: " + platform::user_text(path.error()));
  auto listener = platform::LocalListener::listen(*path);
  if (!listener)
    throw wkx::CreatePipeFailedException(path->string() + ": " +
                                         platform::user_text(listener.error()));
  // The pool's thread takes connections as they come and never waits in accept.
  const int flags = ::fcntl(listener->fd(), F_GETFL);
  if (flags < 0 || ::fcntl(listener->fd(), F_SETFL, flags | O_NONBLOCK) != 0)
    throw IoException::FromSystemError(errno);
  return std::move(*listener);
}

// Nobody reads an engine's log while the desktop runs it, and at the engine's own default,
// trace, writing it would cost more than the work. A level the user set is theirs to keep.
std::vector<platform::EnvironmentSetting> EngineEnvironment(
    const std::filesystem::path& magickHome) {
  std::vector<platform::EnvironmentSetting> settings{
      {"MAGICK_HOME",
       magickHome.empty() ? std::nullopt : std::optional<std::string>(magickHome.string())}};
  // An empty value names no level: the engine would take its own default, trace.
  const char* level = std::getenv(platform::log::kLevelVariable);
  if (level == nullptr || *level == '\0')
    settings.push_back({platform::log::kLevelVariable, "warn"});
  return settings;
}

}  // namespace

PendingEngine LaunchEngine(const std::filesystem::path& engineExe,
                           const std::filesystem::path& magickHome) {
  const std::string pipeName = EnginePipeName("Numerel-" + NewGuidString());
  PendingEngine engine;
  engine.listener.emplace(CreatePipe(pipeName));

  const platform::ChildCommand command{
      engineExe.string(), {"connect-to-server", pipeName}, EngineEnvironment(magickHome)};
  auto process = platform::ChildProcess::spawn(command, platform::ChildOutput::DiscardAll);
  if (!process)
    throw wkx::CreateProcessFailedException(
        engineExe.string(), static_cast<std::uint32_t>(process.error().os_code().value_or(0)));
  // Readable once the engine has ended, so that the pool reaps it then. Without one (a kernel
  // before 5.3) an idle engine that ends is reaped when it is next used.
  // (glibc 2.36 declares pidfd_open without C linkage, so the call goes by its number.)
  platform::UniqueFd processEnd(static_cast<int>(::syscall(SYS_pidfd_open, process->pid(), 0)));
  engine.connection = std::make_shared<EngineConnection>(
      EngineConnection{std::move(*process), std::move(processEnd), {}});
  return engine;
}

}  // namespace numdesk
