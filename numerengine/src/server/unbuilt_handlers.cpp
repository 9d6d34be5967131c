// NOT BUILT YET: stamping, saving a stamp and undo come with their own work. Until then each
// answers the honest error Unimplemented, naming what is missing, so that a client is never
// told that something happened. As no stamp succeeds yet, no pending save exists for the
// savers; they answer the same way.
#include "server/save_pending.hpp"
#include "server/stamp_file.hpp"
#include "server/undo_file.hpp"

namespace numerengine::server {
namespace {

numerlib::server::Error not_built(const char* feature) {
  return numerlib::server::Error::with_note(numerel::Unimplemented, "feature", feature);
}

}  // namespace

HandlerResult<StampOutcome> stamp_file(const numerel::StampRequest&, const ServerState&) {
  return std::unexpected(not_built("stamping documents"));
}

HandlerResult<numerel::SaveResponse> save_pdf(PendingSave::Pdf, const std::filesystem::path&) {
  return std::unexpected(not_built("saving stamped PDF documents"));
}

HandlerResult<numerel::SaveResponse> save_image(PendingSave::Image, const std::filesystem::path&) {
  return std::unexpected(not_built("saving stamped images"));
}

HandlerResult<numerel::UndoResponse> undo_file(const numerel::UndoRequest&) {
  return std::unexpected(not_built("undoing stamps"));
}

}  // namespace numerengine::server
