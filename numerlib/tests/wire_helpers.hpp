#pragma once
// Encoding and decoding as the engine does it, for tests.
#include <google/protobuf/util/message_differencer.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/wire.hpp"

namespace numerlib::testing {

inline std::string encode(const google::protobuf::Message& message) {
  std::string out;
  server::compute_size(message);
  server::write_to(message, out);
  return out;
}

inline std::span<const std::uint8_t> as_span(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The message read from `bytes` into a fresh instance, or nothing when they do not parse.
template <class M>
std::optional<M> decode(std::string_view bytes) {
  M message;
  if (!server::merge_from(message, as_span(bytes))) return std::nullopt;
  return message;
}

inline bool equal(const google::protobuf::Message& a, const google::protobuf::Message& b) {
  return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

}  // namespace numerlib::testing
