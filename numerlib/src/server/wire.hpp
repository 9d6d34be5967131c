#pragma once
// Reading and writing the pipe's messages in their binary encoding.
#include <google/protobuf/message.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "server/numerel.pb.h"

namespace numerlib::server {

// Deeper nesting than this is refused, so that hostile input cannot exhaust the stack.
inline constexpr int kNestingLimit = 100;

// Bytes that are no valid encoding of the message they were read as.
struct ParseError {
  std::string type_name;
  std::size_t byte_count;
  std::string text() const;
  std::string debug() const;
};

// Reads fields from all of `bytes` and merges them into `message`. On failure the message
// holds part of the input and is to be discarded.
std::expected<void, ParseError> merge_from(google::protobuf::Message& message,
                                           std::span<const std::uint8_t> bytes);

// The message's encoded size. Stores the size of every message in the tree in that message,
// for write_to.
std::uint32_t compute_size(const google::protobuf::Message& message);

// Appends the message's encoding to `out`, taking sub-message lengths from the sizes stored
// by compute_size, which must have run since the message last changed.
void write_to(const google::protobuf::Message& message, std::string& out);

// Moves the initialize_fonts member out and leaves the request with no member; when another
// member or none is set, returns an empty request and leaves the request as it was.
numerel::InitializeFontsRequest take_initialize_fonts(numerel::RequestWrapper& request);

}  // namespace numerlib::server
