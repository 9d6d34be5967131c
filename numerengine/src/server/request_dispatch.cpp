#include "server/request_dispatch.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <google/protobuf/arena.h>

#include "platform/log.hpp"
#include "platform/request_memory.hpp"
#include "server/count_pages.hpp"
#include "server/engine_folders.hpp"
#include "server/error_description.hpp"
#include "server/error.hpp"
#include "server/error_translation.hpp"
#include "server/os_string.hpp"
#include "server/save_pending.hpp"
#include "server/stamp_file.hpp"
#include "server/undo_file.hpp"
#include "server/wire.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server";

using numerel::RequestWrapper;
using numerel::ResponseWrapper;
using numerlib::server::Error;

// Fills the response with a handler's message (through `member`) or with its Error.
template <class Message, class Member>
void put(ResponseWrapper& response, HandlerResult<Message> result, Member member) {
  if (result)
    *(response.*member)() = std::move(*result);
  else
    *response.mutable_error() = std::move(result.error()).message();
}

void count_pages(ServerState& state, RequestWrapper& request, ResponseWrapper& response) {
  state.pending_save.reset();
  put(response, count_file_pages(request.count_pages()), &ResponseWrapper::mutable_count_pages);
}

void stamp(ServerState& state, RequestWrapper& request, ResponseWrapper& response) {
  // Discarded before the new file is opened: at most one stamped result exists at a time.
  state.pending_save.reset();
  HandlerResult<StampOutcome> outcome = stamp_file(request.stamp(), state);
  if (!outcome) {
    *response.mutable_error() = std::move(outcome.error()).message();
    return;
  }
  state.pending_save = std::move(outcome->pending_save);
  *response.mutable_stamp() = std::move(outcome->response);
}

void save(ServerState& state, RequestWrapper& request, ResponseWrapper& response) {
  // Taken out whatever the save's outcome: a failed save is not tried again.
  std::optional<PendingSave> pending = std::exchange(state.pending_save, std::nullopt);
  if (!pending) {
    *response.mutable_error() = Error::from_code(numerel::NoPendingSave).message();
    return;
  }
  const std::filesystem::path new_path =
      numerlib::server::path_from_os_string(request.save().file_path());
  HandlerResult<numerel::SaveResponse> saved =
      std::holds_alternative<PendingSave::Pdf>(pending->value)
          ? save_pdf(std::get<PendingSave::Pdf>(std::move(pending->value)), new_path)
          : save_image(std::get<PendingSave::Image>(std::move(pending->value)), new_path);
  put(response, std::move(saved), &ResponseWrapper::mutable_save);
}

void undo(ServerState& state, RequestWrapper& request, ResponseWrapper& response) {
  state.pending_save.reset();
  put(response, undo_file(request.undo()), &ResponseWrapper::mutable_undo);
}

void get_undo_dir(ServerState& state, RequestWrapper&, ResponseWrapper& response) {
  state.pending_save.reset();
  auto folder = find_undo_dir();
  if (!folder) {
    LOG_ERROR(kTarget, "Failed to find the undo folder: {}", describe_error(folder.error()));
    *response.mutable_error() = Error::from_code(numerel::Internal).message();
    return;
  }
  *response.mutable_undo_dir()->mutable_undo_dir() = numerlib::server::os_string_from_path(*folder);
}

void initialize_fonts(ServerState& state, RequestWrapper& request, ResponseWrapper&) {
  state.pending_save.reset();
  state.font_map = magick::load_font_map(numerlib::server::take_initialize_fonts(request));
}

const numerel::OsString& count_pages_path(const RequestWrapper& request) {
  return request.count_pages().file_path();
}
const numerel::OsString& stamp_path(const RequestWrapper& request) {
  return request.stamp().file_path();
}
const numerel::OsString& save_path(const RequestWrapper& request) {
  return request.save().file_path();
}
const numerel::OsString& undo_path(const RequestWrapper& request) {
  return request.undo().file_path();
}

struct Route {
  std::string_view uri;
  void (*handle)(ServerState&, RequestWrapper&, ResponseWrapper&);
  bool answered;
  // The path that the request names, when it names one.
  const numerel::OsString& (*path)(const RequestWrapper&) = nullptr;
};

constexpr std::array kRoutes{
    Route{"/nmv/countpages", count_pages, true, count_pages_path},
    Route{"/nmv/stamp", stamp, true, stamp_path},
    Route{"/nmv/save", save, true, save_path},
    Route{"/nmv/undo", undo, true, undo_path},
    Route{"/nmv/get_undo_dir", get_undo_dir, true},
    Route{"/nmv/initialize_fonts", initialize_fonts, false},
};

// A path with a NUL would be chosen for by all of it (its extension) but opened by the part
// before the NUL: refused before anything is opened. Like any request, it ends the pending save.
bool refuse_nul_path(const Route& route, ServerState& state, const RequestWrapper& request,
                     ResponseWrapper& response) {
  if (route.path == nullptr || !numerlib::server::holds_nul(route.path(request))) return false;
  state.pending_save.reset();
  *response.mutable_error() =
      Error::bad_request("the request's path holds a NUL character").message();
  return true;
}

// The heap that the request's own message holds (its arena's blocks): a stamp of two million
// pages sends two hundred megabytes of specs.
std::size_t message_bytes(const RequestWrapper& request) {
  const google::protobuf::Arena* arena = request.GetArena();
  return arena == nullptr ? 0 : static_cast<std::size_t>(arena->SpaceAllocated());
}

// Runs the request within its memory ceiling. What an earlier stamp left waiting is dropped
// first, unless this is its save, so that the ceiling counts from what the engine holds between
// requests; the request's message counts within it. A request that went over the ceiling is
// refused whatever its handler made of the readers' refusals, and a stamp of it leaves nothing
// to save.
void handle_within_memory(const Route& route, ServerState& state, RequestWrapper& request,
                          ResponseWrapper& response) {
  if (route.handle != save) state.pending_save.reset();
  const platform::RequestMemory memory(state.memory_ceiling, message_bytes(request));
  route.handle(state, request, response);
  if (!memory.exceeded()) return;
  state.pending_save.reset();
  LOG_ERROR(kTarget, "The request {} went over its memory ceiling", request.uri());
  *response.mutable_error() =
      numerlib::server::from_io_error(platform::request_memory_error()).message();
}

}  // namespace

std::optional<ResponseWrapper> dispatch_request(ServerState& state, RequestWrapper& request) {
  ResponseWrapper response;
  response.set_request_id(request.id());
  for (const Route& route : kRoutes) {
    if (request.uri() != route.uri) continue;
    if (refuse_nul_path(route, state, request, response)) return response;
    handle_within_memory(route, state, request, response);
    if (!route.answered) return std::nullopt;
    return response;
  }
  *response.mutable_error() = Error::no_such_uri(request.uri()).message();
  return response;
}

}  // namespace numerengine::server
