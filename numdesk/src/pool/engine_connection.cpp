#include "pool/engine_connection.hpp"

#include <sys/socket.h>

#include <atomic>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "platform/frame.hpp"
#include "pool/pool_exceptions.hpp"

namespace numdesk {
namespace {

std::atomic<RequestWriteObserver> request_write_observer{nullptr};

platform::LocalStream& ConnectedPipe(EngineConnection& connection) {
  if (!connection.pipe) throw IoException("The engine has not connected yet.", 0);
  return *connection.pipe;
}

}  // namespace

void SetRequestWriteObserver(RequestWriteObserver observer) noexcept {
  request_write_observer = observer;
}

void EngineConnection::writeRequest(const numerel::RequestWrapper& request) {
  platform::LocalStream& stream = ConnectedPipe(*this);
  if (const RequestWriteObserver observer = request_write_observer) observer(request, process.pid());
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
  auto frame = platform::read_frame(stream, kMaxReplyLength);
  if (!frame) {
    if (const auto* too_long = std::get_if<platform::FrameTooLong>(&frame.error()))
      throw IoException(fmt::format("The engine's reply of {} bytes is longer than the limit of "
                                    "{} bytes.",
                                    too_long->length, kMaxReplyLength),
                        0);
    const auto* cut = std::get_if<platform::FrameCutShort>(&frame.error());
    if (cut == nullptr || cut->error.kind() == platform::IoErrorKind::UnexpectedEof)
      throw IoException("The engine closed its pipe before it replied.", 0);
    throw IoException::FromIoError(cut->error);
  }
  if (!reply.ParseFromArray(frame->data(), static_cast<int>(frame->size())))
    throw IoException("The engine's reply is not a valid response.", 0);
}

void EngineConnection::shutDown() noexcept {
  if (pipe) ::shutdown(pipe->fd(), SHUT_RDWR);
}

}  // namespace numdesk
