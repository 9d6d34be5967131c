#pragma once
// Starting one engine: a fresh pipe of its own, and the engine program told to connect to it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/local_socket.hpp"
#include "pool/engine_connection.hpp"

namespace numdesk {

// An engine that has not yet connected, or whose font request has not yet been written.
struct PendingEngine {
  std::shared_ptr<EngineConnection> connection;
  // Until the engine connects; its socket file goes with it.
  std::optional<platform::LocalListener> listener;
  // By then the engine must have connected and taken its font request.
  std::chrono::steady_clock::time_point deadline;
  // Set while the font request waits for its next try.
  std::optional<std::chrono::steady_clock::time_point> fontRetryAt;
};

// Creates the pipe "\\.\pipe\Numerel-<GUID>" (or a socket of that name in the desktop's own
// folder, engine_pipe_name.hpp) and starts "<engine> connect-to-server <pipe>"
// with the ImageMagick folder as its only MAGICK_HOME, and its log at level warn unless the
// user set a level in NUMERENGINE_LOG (an empty value is none). Throws
// wkx::CreatePipeFailedException, wkx::CreateProcessFailedException, IoException or the error of
// EnginePool::findImageMagick.
PendingEngine LaunchEngine(const std::filesystem::path& engineExe,
                           const std::filesystem::path& magickHome);

}  // namespace numdesk
