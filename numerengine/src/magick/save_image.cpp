#include "magick/save_image.hpp"

#include <unistd.h>

#include <cerrno>

#include "magick/file_moves.hpp"
#include "server/error_translation.hpp"
#include "server/file_version.hpp"
#include "server/save_pending.hpp"

namespace numerengine::magick {

server::HandlerResult<numerel::SaveResponse> save_image(server::PendingSave::Image pending,
                                                        const std::filesystem::path& new_path) {
  using numerlib::server::from_io_error;
  const std::filesystem::path& destination = new_path.empty() ? pending.image : new_path;
  // On failure the copy goes with `pending`; the image is untouched.
  if (auto moved = rename_replacing_only(pending.stamped_copy.path(), destination, pending.image);
      !moved)
    return std::unexpected(from_io_error(std::move(moved.error())));
  pending.stamped_copy.release();

  // The image's old file goes unless the destination still names it (the same name).
  auto saved = identity_of(destination);
  if (!saved) return std::unexpected(from_io_error(std::move(saved.error())));
  auto image = identity_of(pending.image);
  if (!image) return std::unexpected(from_io_error(std::move(image.error())));
  if (*image && *image != *saved && ::unlink(pending.image.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(from_io_error(platform::IoError::last_os_error()));
  return numerel::SaveResponse();
}

}  // namespace numerengine::magick

namespace numerengine::server {

// The image saver behind "/nmv/save". An image that changed since the stamp keeps its new
// content: the stamped copy of the old one goes with `pending`.
HandlerResult<numerel::SaveResponse> save_image(PendingSave::Image pending,
                                                const std::filesystem::path& new_path) {
  if (auto unchanged = check_unchanged(pending.image, pending.stamped); !unchanged)
    return std::unexpected(std::move(unchanged.error()));
  return magick::save_image(std::move(pending), new_path);
}

}  // namespace numerengine::server
