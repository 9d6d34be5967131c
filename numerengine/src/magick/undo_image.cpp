// Undo of an image's stamp: find the backup through the image comment and restore it.
#include "magick/undo_image.hpp"

#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/added_name.hpp"
#include "magick/copy_note.hpp"
#include "magick/file_moves.hpp"
#include "magick/image_kind.hpp"
#include "magick/image_place.hpp"
#include "magick/link_or_copy.hpp"
#include "magick/locked_image.hpp"
#include "magick/magick_command.hpp"
#include "magick/magick_run.hpp"
#include "magick/owned_file.hpp"
#include "magick/undo_record.hpp"
#include "platform/child_process.hpp"
#include "platform/file.hpp"
#include "platform/log.hpp"
#include "server/engine_folders.hpp"
#include "server/error_description.hpp"
#include "server/error_translation.hpp"
#include "server/os_string.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";

// Every frame's comment, one or more lines each: far less than this.
constexpr std::size_t kOutputLimit = 64u << 20;
constexpr int kNameDraws = 16;

using numerlib::server::Error;
using numerlib::server::from_io_error;
using quirepdf::cos::display_path;

// The first frame's comment, where a stamp writes its record, as identify prints it for "%c":
// exactly, line breaks in the names included.
server::HandlerResult<std::string> first_comment(const platform::File& image, ImageKind kind,
                                                 std::string_view shown) {
  if (auto checked = check_content(image, kind, shown); !checked)
    return std::unexpected(numerlib::server::from_error_chain(std::move(checked.error())));
  platform::ChildCommand command = identify_command();
  command.arguments.insert(command.arguments.end(),
                           {"-format", "%c", std::string(coder_prefix(kind)) + kImageName + "[0]"});
  auto run = run_magick(std::move(command), image, kOutputLimit);
  if (!run) return std::unexpected(numerlib::server::from_error_chain(std::move(run.error())));
  if (!run->status.success()) return std::unexpected(Error::from_code(numerel::UnknownFileFormat));
  return std::move(run->output);
}

// Puts the backup at `target` through a new file beside it, which then takes the target's
// name: replacing the stamped image itself, or no file at all.
std::expected<void, platform::IoError> restore(const std::filesystem::path& backup,
                                               const std::filesystem::path& target,
                                               const std::filesystem::path& image) {
  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  for (int draw = 1;; ++draw) {
    const std::filesystem::path fresh =
        target.parent_path() / added_name(target.filename().native(), *rng);
    auto made = link_or_copy_file(backup, fresh);
    if (!made) {
      if (made.error().kind() == platform::IoErrorKind::AlreadyExists && draw < kNameDraws)
        continue;
      return made;
    }
    OwnedFile restored(fresh);
    if (auto moved = rename_replacing_only(fresh, target, image); !moved) return moved;
    restored.release();
    return {};
  }
}

// Giving the image back under its old name would leave the link pointing at nothing, and a link
// of the new name would have to be made beside it.
Error link_not_renamed(const std::filesystem::path& image, const std::string& old_name) {
  return Error::bad_request(fmt::format(
      "{} is a symbolic link, and undo would give its file back under another name ({}): "
      "nothing was changed. Undo the file itself",
      display_path(image), display_path(old_name)));
}

}  // namespace

server::HandlerResult<numerel::UndoResponse> undo_image(const std::filesystem::path& requested) {
  // Opened first because identify would wait forever on a FIFO and report a missing file only
  // as one it does not know; identify reads this very file.
  const std::optional<ImageKind> kind = kind_by_name(requested);
  if (!kind) return std::unexpected(Error::from_code(numerel::UnknownFileFormat));
  auto opened = platform::File::open_read_only(requested);
  if (!opened) return std::unexpected(from_io_error(std::move(opened.error())));
  // The file where it is: a link is resolved once, and nothing is made beside it.
  auto place = place_of(requested, *opened);
  if (!place) return std::unexpected(numerlib::server::from_error_chain(std::move(place.error())));
  remove_left_copies();
  const std::filesystem::path image = place->path();

  auto comments = first_comment(*opened, *kind, display_path(requested));
  if (!comments) return std::unexpected(std::move(comments.error()));
  auto record = find_undo_record(*comments);
  if (!record) return std::unexpected(from_io_error(std::move(record.error())));
  if (!*record) return std::unexpected(Error::from_code(numerel::NoUndoHistory));

  auto undo_dir = server::find_undo_dir();
  if (!undo_dir) {
    LOG_ERROR(kTarget, "Failed to find the undo folder: {}",
              server::describe_error(undo_dir.error()));
    return std::unexpected(Error::from_code(numerel::Internal));
  }
  const std::filesystem::path target = place->folder_path / (*record)->old_name;
  if (place->through_link && (*record)->old_name != place->name)
    return std::unexpected(link_not_renamed(place->requested, (*record)->old_name));
  // The backup takes the image's place under the image's lock, while the name still holds the
  // file whose record was read: a save of another engine replaces it before or after, never
  // in between.
  auto locked = lock_image_as_opened(image, *opened);
  if (!locked)
    return std::unexpected(numerlib::server::from_error_chain(std::move(locked.error())));
  if (auto restored = restore(*undo_dir / (*record)->backup_name, target, image); !restored)
    return std::unexpected(from_io_error(std::move(restored.error())));

  numerel::UndoResponse response;
  auto restored_id = identity_of(target);
  if (!restored_id) return std::unexpected(from_io_error(std::move(restored_id.error())));
  auto image_id = identity_of(image);
  if (!image_id) return std::unexpected(from_io_error(std::move(image_id.error())));
  if (*image_id == *restored_id) return response;
  // The image had another name than before its stamp: the stamped file goes.
  if (*image_id && ::unlink(image.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(from_io_error(platform::IoError::last_os_error()));
  *response.mutable_new_file_path() = numerlib::server::os_string_from_path(target);
  return response;
}

}  // namespace numerengine::magick
