#include "magick/save_image.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/file_moves.hpp"
#include "magick/locked_image.hpp"
#include "server/error_translation.hpp"
#include "server/file_version.hpp"
#include "server/save_pending.hpp"

namespace numerengine::magick {
namespace {

using numerlib::server::Error;
using numerlib::server::from_io_error;

// The same name in the same folder, however spelt ("docs/./scan.jpg"). Another hard link of
// the image is another name, which the image moves to.
bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.filename() != b.filename()) return false;
  struct stat first {};
  struct stat second {};
  const std::filesystem::path folder_a = a.has_parent_path() ? a.parent_path() : ".";
  const std::filesystem::path folder_b = b.has_parent_path() ? b.parent_path() : ".";
  return ::stat(folder_a.c_str(), &first) == 0 && ::stat(folder_b.c_str(), &second) == 0 &&
         FileIdentity::of(first) == FileIdentity::of(second);
}

// A new name would have to be made beside the link or leave the link pointing at nothing.
Error link_not_renamed(const std::filesystem::path& image) {
  return Error::bad_request(fmt::format(
      "{} is a symbolic link, and an image reached through a link is saved where its file is, "
      "under that file's own name: nothing was saved. Save it without a new name, or rename "
      "the file itself",
      quirepdf::cos::display_path(image)));
}

}  // namespace

server::HandlerResult<numerel::SaveResponse> save_image(server::PendingSave::Image pending,
                                                        const std::filesystem::path& new_path) {
  // Under its own name the copy takes the place of the image's file where that is; a link to
  // it stays a link, to the stamped file.
  if (new_path.empty() || same_entry(new_path, pending.image)) {
    if (auto replaced = pending.stamped_copy.replace_image(); !replaced)
      return std::unexpected(from_io_error(std::move(replaced.error())));
    return numerel::SaveResponse();
  }
  if (pending.stamped_copy.through_link()) return std::unexpected(link_not_renamed(pending.image));

  // On failure the copy goes with `pending`; the image is untouched.
  if (auto there = pending.stamped_copy.check_still_there(); !there)
    return std::unexpected(from_io_error(std::move(there.error())));
  if (auto moved = rename_replacing_only(pending.stamped_copy.path(), new_path, pending.image);
      !moved)
    return std::unexpected(from_io_error(std::move(moved.error())));
  pending.stamped_copy.release();

  // The image's old file goes unless the new name still names it (another spelling).
  auto saved = identity_of(new_path);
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
// content: the stamped copy of the old one goes with `pending`. The image is replaced (or
// moved) under its file's lock, while its name still holds the file that was stamped.
HandlerResult<numerel::SaveResponse> save_image(PendingSave::Image pending,
                                                const std::filesystem::path& new_path) {
  if (auto unchanged = check_unchanged(pending.image, pending.stamped); !unchanged)
    return std::unexpected(std::move(unchanged.error()));
  auto locked = magick::lock_image(pending.image, pending.stamped);
  if (!locked)
    return std::unexpected(numerlib::server::from_error_chain(std::move(locked.error())));
  return magick::save_image(std::move(pending), new_path);
}

}  // namespace numerengine::server
