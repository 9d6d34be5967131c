#include "server/message_handling.hpp"

#include <google/protobuf/arena.h>

#include "platform/log.hpp"
#include "platform/utf8.hpp"
#include "server/debug_form.hpp"
#include "server/fatal_stop.hpp"
#include "server/request_dispatch.hpp"
#include "server/wire.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server";

}  // namespace

std::string unparsable_request_text(std::span<const std::uint8_t> frame) {
  std::string text = "failed to parse request as json ";
  for (std::uint8_t byte : frame) platform::append_utf8(text, byte);
  return text;
}

namespace {

// The request lives in an arena: a stamp of many pages sends a spec for each page, and the
// arena holds them without an allocation's overhead each.
numerel::RequestWrapper& parsed_request(google::protobuf::Arena& arena,
                                        std::span<const std::uint8_t> frame) {
  auto* request = google::protobuf::Arena::CreateMessage<numerel::RequestWrapper>(&arena);
  if (!numerlib::server::merge_from(*request, frame)) stop_engine(unparsable_request_text(frame));
  LOG_TRACE(kTarget, "Receieved message {}", numerlib::server::debug_form(*request));
  return *request;
}

std::optional<std::string> respond(ServerState& state, numerel::RequestWrapper& request) {
  std::optional<numerel::ResponseWrapper> response = dispatch_request(state, request);
  if (!response) return std::nullopt;
  LOG_TRACE(kTarget, "Responding with {}", numerlib::server::debug_form(*response));
  std::string bytes;
  bytes.reserve(numerlib::server::compute_size(*response));
  numerlib::server::write_to(*response, bytes);
  return bytes;
}

}  // namespace

std::optional<std::string> handle_message(ServerState& state, std::span<const std::uint8_t> frame) {
  google::protobuf::Arena arena;
  return respond(state, parsed_request(arena, frame));
}

std::optional<std::string> handle_message(ServerState& state, std::vector<std::uint8_t>&& frame) {
  google::protobuf::Arena arena;
  numerel::RequestWrapper& request = parsed_request(arena, frame);
  // The frame is not needed once parsed: its bytes would stay for the whole request.
  std::vector<std::uint8_t>().swap(frame);
  return respond(state, request);
}

}  // namespace numerengine::server
