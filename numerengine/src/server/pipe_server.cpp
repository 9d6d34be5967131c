#include "server/pipe_server.hpp"

#include <poll.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "durable/journal_ring.hpp"
#include "magick/copy_note.hpp"
#include "magick/magick_workspace.hpp"
#include "platform/log.hpp"
#include "platform/pipe_name.hpp"
#include "platform/request_memory.hpp"
#include "server/fatal_stop.hpp"
#include "server/frame.hpp"
#include "server/message_handling.hpp"
#include "server/unsynced_reply.hpp"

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

// Replies made but not sent yet: those of saves whose documents are still being synced, and
// those of the requests taken up after them. They leave in the order they were made, each
// turned into the error of its failed sync where its save's document did not reach the disk.
class HeldReplies {
 public:
  HeldReplies() = default;
  HeldReplies(const HeldReplies&) = delete;
  HeldReplies& operator=(const HeldReplies&) = delete;
  // However the client ends, the engine ends only once its saves are on the disk.
  ~HeldReplies() { quirepdf::durable::await_synced_saves(); }

  bool empty() const { return replies_.empty(); }
  // Past this many the engine takes up nothing more until its saves are on the disk.
  bool full() const { return replies_.size() >= kMostHeld; }
  // The reply of a request during which the saves numbered [first_save, end_save) completed.
  void add(std::string reply, std::uint64_t first_save, std::uint64_t end_save) {
    replies_.push_back({std::move(reply), first_save, end_save});
  }
  // Once every save made so far is on the disk, sends what is held.
  platform::Result<void> send(platform::LocalStream& pipe) {
    quirepdf::durable::await_synced_saves();
    std::vector<Held> replies = std::exchange(replies_, {});
    for (Held& held : replies) {
      if (held.first_save != held.end_save) {
        if (auto failed = quirepdf::durable::sync_failure(held.first_save, held.end_save))
          held.reply = unsynced_reply(held.reply, *failed);
      }
      if (auto written = write_frame(pipe, held.reply); !written)
        return platform::fail(std::move(written.error()));
    }
    return {};
  }

 private:
  struct Held {
    std::string reply;
    std::uint64_t first_save;
    std::uint64_t end_save;
  };
  static constexpr std::size_t kMostHeld = 4;
  std::vector<Held> replies_;
};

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
  HeldReplies held;
  while (true) {
    if (held.empty() && quirepdf::durable::journal_idle_work() &&
        !request_within(pipe, kIdleBeforeSyncMs))
      quirepdf::durable::start_journal_sync();
    // "Saved" means on the disk: a save's reply waits for its document's sync. A request the
    // client has already sent is taken up meanwhile, its reply sent after the save's.
    if (!held.empty() &&
        (held.full() || !quirepdf::durable::saves_syncing() || !request_within(pipe, 0))) {
      if (auto sent = held.send(pipe); !sent) return sent;
      continue;
    }
    auto frame = read_frame(pipe);
    if (!frame) {
      if (const FrameTooLong* too_long = frame.error().find<FrameTooLong>()) {
        (void)held.send(pipe);
        stop_engine(too_long->text());
      }
      return platform::fail(std::move(frame.error()));
    }
    if (!*frame) {
      LOG_INFO(kTarget, "The client closed the pipe");
      return held.send(pipe);
    }
    if (client_has_gone(pipe)) {
      LOG_INFO(kTarget, "The client closed the pipe before its request was taken up");
      (void)held.send(pipe);  // it may still read what was made for it before
      return {};
    }
    const std::uint64_t first_save = quirepdf::durable::completed_saves();
    std::optional<std::string> response = handle_message(state, std::move(**frame));
    platform::release_free_memory();  // before the reply: an idle engine holds little
    if (response) held.add(std::move(*response), first_save, quirepdf::durable::completed_saves());
  }
}

}  // namespace numerengine::server
