#include "pool/engine_connection.hpp"

#include <sys/socket.h>

#include <array>
#include <string>

#include <fmt/format.h>

#include "platform/frame.hpp"
#include "pool/pool_exceptions.hpp"

namespace numdesk {
namespace {

platform::LocalStream& ConnectedPipe(EngineConnection& connection) {
  if (!connection.pipe) throw IoException("The engine has not connected yet.", 0);
  return *connection.pipe;
}

void ReadWhole(platform::LocalStream& pipe, std::span<std::uint8_t> bytes) {
  auto read = pipe.read_exact(bytes);
  if (read) return;
  if (read.error().kind() == platform::IoErrorKind::UnexpectedEof)
    throw IoException("The engine closed its pipe before it replied.", 0);
  throw IoException::FromIoError(read.error());
}

}  // namespace

void EngineConnection::writeRequest(const numerel::RequestWrapper& request) {
  platform::LocalStream& stream = ConnectedPipe(*this);
  std::string message;
  if (!request.SerializeToString(&message))
    throw IoException("The request could not be serialized.", 0);
  auto frame = platform::frame_of(message);
  if (!frame) throw IoException::FromIoError(frame.error());
  if (auto written = stream.write_all(*frame); !written)
    throw IoException::FromIoError(written.error());
}

void EngineConnection::readReply(numerel::ResponseWrapper& reply) {
  platform::LocalStream& stream = ConnectedPipe(*this);
  std::array<std::uint8_t, platform::kFrameHeaderSize> header{};
  ReadWhole(stream, header);
  const std::uint32_t length = platform::frame_length(header);
  if (length > kMaxReplyLength)
    throw IoException(fmt::format("The engine's reply of {} bytes is longer than the limit of {} "
                                  "bytes.",
                                  length, kMaxReplyLength),
                      0);
  std::string bytes(length, '\0');
  ReadWhole(stream, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  if (!reply.ParseFromString(bytes))
    throw IoException("The engine's reply is not a valid response.", 0);
}

void EngineConnection::shutDown() noexcept {
  if (pipe) ::shutdown(pipe->fd(), SHUT_RDWR);
}

}  // namespace numdesk
