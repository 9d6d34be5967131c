#include "pool/engine_connection.hpp"

#include <sys/socket.h>

#include <atomic>
#include <string>
#include <span>

#include "pool/pool_exceptions.hpp"
#include "pool/reply_reader.hpp"

namespace numdesk {
namespace {

// The observer is atomic so that it can be set from any thread while writes read it.
std::atomic<RequestWriteObserver> request_write_observer{nullptr};

platform::LocalStream& ConnectedPipe(EngineConnection& connection) {
  // The optional pipe is empty until the engine connects. Using it before then throws an
  // IoException with code 0.
  if (!connection.pipe) throw IoException("The engine has not connected yet.", 0);
  return *connection.pipe;
}

}  // namespace

void SetRequestWriteObserver(RequestWriteObserver observer) noexcept {
  request_write_observer = observer;
}

void EngineConnection::writeRequest(const FramedRequest& request) {
  platform::LocalStream& stream = ConnectedPipe(*this);
  // The observer runs before any byte leaves, so a test can stop the engine with the request still
  // unwritten.
  if (const RequestWriteObserver observer = request_write_observer)
    observer(request, process.pid());
  // Writing stops at the first part that fails, which can leave a partial frame on the pipe.
  for (const std::string_view part : request.Parts())
    if (auto written = stream.write_all(part); !written)
      throw IoException::FromIoError(written.error());
}

void EngineConnection::readReply(numerel::ResponseWrapper& reply) {
  platform::LocalStream& stream = ConnectedPipe(*this);
  ReplyReader reader;
  for (;;) {
    // Take yields an error, an empty result while more bytes are needed, or a whole reply.
    auto taken = reader.Take();
    if (!taken) throw std::move(taken.error());
    if (*taken) {
      reply = std::move(**taken);
      return;
    }
    // Exactly what the reply lacks: nothing of a later reply is read.
    std::string bytes(reader.Missing(), '\0');
    auto read =
        stream.read_exact(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    // An end of stream in the middle of a reply becomes ReplyCutShort. Any other read error
    // becomes an IoException.
    if (!read && read.error().kind() == platform::IoErrorKind::UnexpectedEof) throw ReplyCutShort();
    if (!read) throw IoException::FromIoError(read.error());
    reader.Append(bytes);
  }
}

void EngineConnection::shutDown() noexcept {
  // The socket is only shut down, not closed, so the descriptor stays valid for a thread still
  // inside a read or write.
  if (pipe) ::shutdown(pipe->fd(), SHUT_RDWR);
}

}  // namespace numdesk
