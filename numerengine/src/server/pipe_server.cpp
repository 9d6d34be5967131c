#include "server/pipe_server.hpp"

#include <poll.h>

#include <fmt/format.h>

#include "cos/journal_ring.hpp"
#include "magick/copy_note.hpp"
#include "magick/magick_workspace.hpp"
#include "platform/log.hpp"
#include "platform/pipe_name.hpp"
#include "platform/request_memory.hpp"
#include "server/fatal_stop.hpp"
#include "server/frame.hpp"
#include "server/message_handling.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server";
// Once the client has sent nothing for this long after a save, the journal file is tidied.
constexpr int kIdleBeforeSyncMs = 50;

std::unexpected<platform::ErrorChain> with_pipe(platform::IoError error, std::string_view what,
                                                std::string_view pipe_name) {
  return platform::fail(std::move(error), fmt::format("failed to {} {}", what, pipe_name));
}

// Whether the client can no longer hear a reply: it closed its end, or shut it both ways. The
// bytes it wrote before stay readable, so a request can still arrive whole after it has gone.
// A client that only stopped writing still reads its replies.
bool client_has_gone(const platform::LocalStream& pipe) {
  pollfd watched{.fd = pipe.fd(), .events = 0, .revents = 0};
  return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLHUP | POLLERR)) != 0;
}

// Whether the client sends something within `ms` milliseconds.
bool request_within(const platform::LocalStream& pipe, int ms) {
  pollfd watched{.fd = pipe.fd(), .events = POLLIN, .revents = 0};
  return ::poll(&watched, 1, ms) != 0;
}

}  // namespace

platform::Result<void> connect_to_server(std::string_view pipe_name, std::size_t memory_ceiling) {
  ServerState state;
  state.memory_ceiling = memory_ceiling;
  auto path = platform::socket_path_of_pipe_name(pipe_name);
  if (!path) return with_pipe(std::move(path.error()), "find the pipe", pipe_name);
  auto pipe = platform::LocalStream::connect(*path);
  if (!pipe) return with_pipe(std::move(pipe.error()), "connect to the pipe", path->string());
  LOG_INFO(kTarget, "Connected to {}", path->string());
  return serve_pipe(*pipe, state);
}

platform::Result<void> run_server(std::string_view pipe_name, std::size_t memory_ceiling) {
  ServerState state;
  state.memory_ceiling = memory_ceiling;
  auto path = platform::socket_path_of_pipe_name(pipe_name);
  if (!path) return with_pipe(std::move(path.error()), "find the pipe", pipe_name);
  std::optional<platform::LocalStream> pipe;
  {
    auto listener = platform::LocalListener::listen(*path);
    if (!listener) return with_pipe(std::move(listener.error()), "create the pipe", path->string());
    LOG_INFO(kTarget, "Waiting for a client on {}", path->string());
    auto client = listener->accept();
    if (!client) return with_pipe(std::move(client.error()), "accept a client on", path->string());
    pipe.emplace(std::move(*client));
  }
  LOG_INFO(kTarget, "Serving a client on {}", path->string());
  return serve_pipe(*pipe, state);
}

platform::Result<void> serve_pipe(platform::LocalStream& pipe, ServerState& state) {
  // Copies that engines killed before their save left behind go when the next engine starts,
  // whichever images they were of, and so does what they left of ImageMagick's work.
  magick::remove_left_copies();
  magick::remove_left_workspaces();
  while (true) {
    if (quirepdf::cos::journal_idle_work() && !request_within(pipe, kIdleBeforeSyncMs))
      quirepdf::cos::start_journal_sync();
    auto frame = read_frame(pipe);
    if (!frame) {
      if (const FrameTooLong* too_long = frame.error().find<FrameTooLong>())
        stop_engine(too_long->text());
      return platform::fail(std::move(frame.error()));
    }
    if (!*frame) {
      LOG_INFO(kTarget, "The client closed the pipe");
      return {};
    }
    if (client_has_gone(pipe)) {
      LOG_INFO(kTarget, "The client closed the pipe before its request was taken up");
      return {};
    }
    std::optional<std::string> response = handle_message(state, std::move(**frame));
    // "Saved" means on the disk: the save's document was synced while the reply was made.
    quirepdf::cos::await_synced_saves();
    platform::release_free_memory();  // before the reply: an idle engine holds little
    if (!response) continue;
    if (auto written = write_frame(pipe, *response); !written)
      return platform::fail(std::move(written.error()));
  }
}

}  // namespace numerengine::server
