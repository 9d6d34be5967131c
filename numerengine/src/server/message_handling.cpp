#include "server/message_handling.hpp"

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

std::optional<std::string> handle_message(ServerState& state, std::span<const std::uint8_t> frame) {
  numerel::RequestWrapper request;
  if (!numerlib::server::merge_from(request, frame)) stop_engine(unparsable_request_text(frame));
  LOG_TRACE(kTarget, "Receieved message {}", numerlib::server::debug_form(request));

  std::optional<numerel::ResponseWrapper> response = dispatch_request(state, request);
  if (!response) return std::nullopt;
  LOG_TRACE(kTarget, "Responding with {}", numerlib::server::debug_form(*response));
  std::string bytes;
  bytes.reserve(numerlib::server::compute_size(*response));
  numerlib::server::write_to(*response, bytes);
  return bytes;
}

}  // namespace numerengine::server
