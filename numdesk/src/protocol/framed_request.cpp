/*
 * Builds a request's frame once, its length header and then the message, and keeps the pieces
 * behind a shared pointer to const, so every copy of a FramedRequest reads the same bytes. A short
 * request is serialized whole; a long one keeps its ByteBlocks between a head string, which begins
 * with the header, and a tail. Parts and size walk those pieces in order, and Decode joins them
 * again to parse the message.
 */
#include "protocol/framed_request.hpp"

#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/frame.hpp"

namespace numdesk {
namespace {

std::string FrameHeader(std::uint64_t length) {
  if (length > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("The request is too long for a frame.");
  std::string header;
  // The most significant byte comes first: a length of 300 gives the bytes 0, 0, 1, 44.
  for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<char>(length >> shift & 0xFF));
  return header;
}

}  // namespace

FramedRequest::FramedRequest(const numerel::RequestWrapper& request) {
  std::string message;
  if (!request.SerializeToString(&message))
    throw std::length_error("The request could not be serialized.");
  auto frame = platform::frame_of(message);
  if (!frame) throw std::length_error("The request is too long for a frame.");
  pieces_ = std::make_shared<const Pieces>(Pieces{std::move(*frame), {}, {}});
}

FramedRequest::FramedRequest(std::string_view head, std::vector<ByteBlocks> blocks,
                             std::string_view tail) {
  std::uint64_t length = head.size() + tail.size();
  for (const ByteBlocks& each : blocks) length += each.size();
  // The header goes at the front of `head`, so the first part Parts returns always starts the
  // frame.
  std::string framed_head = FrameHeader(length);
  framed_head.append(head);
  pieces_ = std::make_shared<const Pieces>(
      Pieces{std::move(framed_head), std::move(blocks), std::string(tail)});
}

std::vector<std::string_view> FramedRequest::Parts() const {
  std::vector<std::string_view> parts{pieces_->head};
  for (const ByteBlocks& each : pieces_->blocks) each.AppendParts(parts);
  if (!pieces_->tail.empty()) parts.emplace_back(pieces_->tail);
  return parts;
}

std::uint64_t FramedRequest::size() const {
  std::uint64_t length = pieces_->head.size() + pieces_->tail.size();
  for (const ByteBlocks& each : pieces_->blocks) length += each.size();
  return length;
}

numerel::RequestWrapper FramedRequest::Decode() const {
  std::string message;
  // Joining the parts copies the whole frame; the header is then cut off so that only the message
  // is parsed.
  for (const std::string_view part : Parts()) message.append(part);
  numerel::RequestWrapper request;
  if (!request.ParseFromString(message.substr(platform::kFrameHeaderSize)))
    throw std::runtime_error("The request's bytes do not parse.");
  return request;
}

}  // namespace numdesk
