// "/nmv/stamp": the file's extension chooses between stamping a PDF document and an image.
#include "server/stamp_file.hpp"

#include <filesystem>

#include "cos/save.hpp"
#include "magick/stamp_image.hpp"
#include "platform/log.hpp"
#include "server/error_translation.hpp"
#include "server/file_version.hpp"
#include "server/os_string.hpp"
#include "server/stamp_date.hpp"
#include "server/stamp_pdf.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::stamp";

using numerlib::server::Error;

bool is_image_extension(std::string_view extension) {
  return extension == "jpg" || extension == "jpe" || extension == "jpeg" || extension == "tif" ||
         extension == "tiff";
}

HandlerResult<StampOutcome> stamp_pdf_file(const numerel::StampRequest& request) {
  auto rng = quirepdf::cos::boxed_thread_rng();
  auto stamped = stamp_pdf(request, current_stamp_date(), *rng);
  if (!stamped) return std::unexpected(std::move(stamped.error()));
  // The file as the stamp's own open read it, after that open took back an update cut short.
  const std::optional<quirepdf::durable::FileState> before = stamped->document.file_state();
  return StampOutcome{std::move(stamped->response),
                      PendingSave{PendingSave::Pdf{std::move(stamped->document), before}}};
}

HandlerResult<StampOutcome> stamp_image_file(const numerel::StampRequest& request,
                                             const ServerState& state,
                                             std::optional<quirepdf::durable::FileState> before) {
  auto stamped = magick::stamp_image(request, state.font_map);
  if (!stamped)
    return std::unexpected(numerlib::server::from_error_chain(std::move(stamped.error())));
  stamped->pending_save.stamped = before;
  return StampOutcome{std::move(stamped->response), PendingSave{std::move(stamped->pending_save)}};
}

}  // namespace

HandlerResult<StampOutcome> stamp_file(const numerel::StampRequest& request,
                                       const ServerState& state) {
  const std::filesystem::path path = numerlib::server::path_from_os_string(request.file_path());
  LOG_INFO(kTarget, "stamping {}", quirepdf::cos::display_path(path));
  const std::string extension = quirepdf::cos::lowercase_extension(path);
  if (extension == "pdf") return stamp_pdf_file(request);
  // Read before stamping, so that a change while the stamp reads the file also stops the save.
  // A file that cannot be looked up fails the stamp by itself, in its own words.
  if (is_image_extension(extension))
    return stamp_image_file(request, state, stamped_state_at(path));
  return std::unexpected(Error::from_code(numerel::UnknownFileFormat));
}

}  // namespace numerengine::server
