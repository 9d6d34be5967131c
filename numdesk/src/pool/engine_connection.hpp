#pragma once
// One engine process and, once it has connected, the pool's end of its pipe. Requests leave
// and replies arrive whole, on the calling thread.
#include <cstdint>
#include <optional>

#include "platform/child_process.hpp"
#include "platform/local_socket.hpp"
#include "platform/unique_fd.hpp"
#include "protocol/framed_request.hpp"
#include "protocol/numerel.pb.h"

namespace numdesk {

// No reply comes near this; a longer one is refused before anything is allocated for it.
inline constexpr std::uint32_t kMaxReplyLength = 64u << 20;

// For tests that stop an engine at a given request: called on the writing thread just before a
// request is written, with the engine's process id.
using RequestWriteObserver = void (*)(const FramedRequest& request, pid_t engine);
void SetRequestWriteObserver(RequestWriteObserver observer) noexcept;

struct EngineConnection {
  platform::ChildProcess process;
  platform::UniqueFd processEnd;              // a pidfd of the process, readable once it has ended
  std::optional<platform::LocalStream> pipe;  // set once the engine has connected
  // Earlier starts for this place in the pool that ended before an engine answered a request.
  int failedStarts = 0;

  // The request's frame, piece after piece. Throws IoException.
  void writeRequest(const FramedRequest& request);
  // The next reply; a length over kMaxReplyLength, an early end or bytes that do not parse
  // throw IoException.
  void readReply(numerel::ResponseWrapper& reply);
  // Ends the pipe in both directions, so that the engine reads its end and stops by itself;
  // a thread still inside a read or write sees the end too.
  void shutDown() noexcept;
};

}  // namespace numdesk
