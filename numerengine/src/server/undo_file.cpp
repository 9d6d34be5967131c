#include "server/undo_file.hpp"

#include <filesystem>
#include <memory>

#include "cos/read_write_seek.hpp"
#include "cos/save.hpp"
#include "durable/update_journal.hpp"
#include "magick/undo_image.hpp"
#include "platform/file.hpp"
#include "platform/log.hpp"
#include "reverse_find.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/error.hpp"
#include "server/error_translation.hpp"
#include "server/os_string.hpp"
#include "server/undo_by_marker.hpp"
#include "server/undo_from_private_data.hpp"
#include "server/update_of_ours.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::undo";

namespace cos = quirepdf::cos;
namespace durable = quirepdf::durable;
using numerlib::server::Error;

HandlerResult<numerel::UndoResponse> undo_pdf(const std::filesystem::path& path) {
  auto opened = platform::File::open_document(path);
  if (!opened) return std::unexpected(numerlib::server::from_io_error(std::move(opened.error())));
  auto file = std::make_unique<cos::FileReadWriteSeek>(std::move(*opened));
  // Where to cut is decided under the document's write lock, and the cut is made under it: a
  // save of another engine appends either before the decision or after the cut.
  auto locked = durable::LockedDocument::take(file->file());
  if (!locked)
    return std::unexpected(numerlib::server::from_error_chain(std::move(locked.error())));
  // The lock may have been awaited while a save moved the file to a new name.
  if (auto named = locked->still_named(path, cos::display_path(path)); !named)
    return std::unexpected(numerlib::server::from_error_chain(std::move(named.error())));
  // A stamp whose save was cut short is taken back first; the marker may be in its torn part.
  durable::recover_interrupted_update(path, file->file(), *locked);

  auto marker = quirepdf::reverse_find(*file, kEndOfRevisionMarker);
  if (!marker)
    return std::unexpected(
        numerlib::server::from_error_chain(platform::ErrorChain(std::move(marker.error()))));
  // Only an update of ours is cut off; anything else behind the marker is left as it is.
  platform::Result<bool> ours = false;
  if (*marker) ours = is_one_update_of_ours(*file, **marker, cos::display_path(path));
  if (!ours) return std::unexpected(numerlib::server::from_error_chain(std::move(ours.error())));
  if (*ours) return undo_by_marker(std::move(file), path, **marker, *locked);
  // The undo from the private data appends an update as a save does, under a lock of its own,
  // to the file as it reads it.
  locked->release();
  return undo_from_private_data(std::move(file), path);
}

}  // namespace

HandlerResult<numerel::UndoResponse> undo_file(const numerel::UndoRequest& request) {
  const std::filesystem::path path = numerlib::server::path_from_os_string(request.file_path());
  LOG_INFO(kTarget, "undoing {}", cos::display_path(path));
  const std::string extension = cos::lowercase_extension(path);
  if (extension == "pdf") return undo_pdf(path);
  if (cos::is_supported_extension(extension)) return magick::undo_image(path);
  return std::unexpected(Error::from_code(numerel::UnknownFileFormat));
}

}  // namespace numerengine::server
