/*
 * Wraps the protobuf binary codec for the pipe. merge_from parses under a nesting limit and
 * requires that every byte is consumed. compute_size and write_to split encoding into two passes:
 * one stores sizes, the other writes bytes using those cached sizes. take_initialize_fonts moves
 * one oneof member out of a request.
 */
#include "server/wire.hpp"

#include <fmt/format.h>
#include <google/protobuf/io/coded_stream.h>

#include <climits>

#include "platform/saturate.hpp"

namespace numerlib::server {

std::string ParseError::text() const {
  return fmt::format("{} bytes are no valid {} message", byte_count, type_name);
}

std::string ParseError::debug() const {
  return fmt::format("ParseError {{ type_name: \"{}\", byte_count: {} }}", type_name, byte_count);
}

std::expected<void, ParseError> merge_from(google::protobuf::Message& message,
                                           std::span<const std::uint8_t> bytes) {
  ParseError error{message.GetTypeName(), bytes.size()};
  // CodedInputStream takes an int length, so a buffer longer than INT_MAX is refused instead of
  // being truncated.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(std::move(error));
  google::protobuf::io::CodedInputStream input(bytes.data(), static_cast<int>(bytes.size()));
  input.SetRecursionLimit(kNestingLimit);
  // The stream also stops without failing at a zero tag or an unmatched end-group tag; only
  // reaching the end of the bytes is a whole message.
  if (!message.MergeFromCodedStream(&input) || !input.ConsumedEntireMessage())
    return std::unexpected(std::move(error));
  return {};
}

std::uint32_t compute_size(const google::protobuf::Message& message) {
  return platform::saturating_narrow<std::uint32_t>(message.ByteSizeLong());
}

void write_to(const google::protobuf::Message& message, std::string& out) {
  const std::size_t start = out.size();
  // GetCachedSize returns the size stored by the last compute_size. The string grows by exactly
  // that much before the array is written into its tail.
  const auto size = static_cast<std::size_t>(message.GetCachedSize());
  out.resize(start + size);
  message.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(out.data() + start));
}

numerel::InitializeFontsRequest take_initialize_fonts(numerel::RequestWrapper& request) {
  if (!request.has_initialize_fonts()) return {};
  numerel::InitializeFontsRequest fonts = std::move(*request.mutable_initialize_fonts());
  request.clear_request();
  return fonts;
}

}  // namespace numerlib::server
