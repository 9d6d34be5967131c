#include "server/undo_by_marker.hpp"

#include <optional>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "platform/log.hpp"
#include "server/error_translation.hpp"
#include "server/prefix_copy.hpp"
#include "server/recorded_file_name.hpp"
#include "server/rename_without_replacing.hpp"
#include "server/renamed_name.hpp"
#include "server/undo_reply.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::undo";

using numerlib::server::from_io_error;

struct ReleaseOnExit {
  quirepdf::durable::LockedDocument& locked;
  ~ReleaseOnExit() { locked.release(); }
};

// The error of an undo whose file could not get its old name back: nothing was undone.
platform::IoError not_renamed(const std::filesystem::path& path,
                              const std::filesystem::path& target, const platform::IoError& error) {
  return platform::IoError(error.kind(),
                           fmt::format("cannot give {} back its name {}: {}; nothing was undone",
                                       quirepdf::cos::display_path(path),
                                       quirepdf::cos::display_path(target), error.text()));
}

}  // namespace

HandlerResult<numerel::UndoResponse> undo_by_marker(
    std::unique_ptr<quirepdf::cos::FileReadWriteSeek> file, const std::filesystem::path& path,
    std::uint64_t marker_offset, quirepdf::durable::LockedDocument& locked) {
  // Let go on every way out, before the file closes.
  const ReleaseOnExit unlock{locked};
  auto name = read_renamed_name(*file, marker_offset);
  if (!name) return std::unexpected(from_io_error(std::move(name.error())));

  // Settled before the file changes: a name that is refused or taken leaves the file as it was.
  std::optional<std::filesystem::path> target;
  if (!name->empty()) {
    auto found = rename_target(path, file->file().fd(), *name);
    if (!found) return std::unexpected(from_io_error(std::move(found.error())));
    target = std::move(*found);
  }

  if (file->file().writable()) {
    // The old name comes back before anything is cut, so that a rename that fails (the name
    // taken meanwhile) leaves the document as it was, its stamp and its rename line in place.
    if (target) {
      if (auto renamed = rename_without_replacing(path, *target); !renamed)
        return std::unexpected(from_io_error(not_renamed(path, *target, renamed.error())));
    }
    auto cut = locked.cut(file->file(), marker_offset);
    if (cut) return undo_reply(target);
    LOG_DEBUG(kTarget, "{} cannot be cut in place ({}); restoring it by copying",
              quirepdf::cos::display_path(path), cut.error().text());
    if (target) {
      if (auto back = rename_without_replacing(*target, path); !back)
        return std::unexpected(from_io_error(platform::IoError(
            back.error().kind(),
            fmt::format("{} could not be cut back, and keeps its stamp under its old name {}: {}",
                        quirepdf::cos::display_path(path), quirepdf::cos::display_path(*target),
                        back.error().text()))));
    }
  }
  // A file that may not be written is not replaced by a copy either, as its save is not.
  if (auto allowed = quirepdf::cos::may_replace(path); !allowed)
    return std::unexpected(numerlib::server::from_error_chain(std::move(allowed.error())));
  // Still under the lock: a save waiting for it then finds its file replaced, and appends
  // nothing to a file that is no longer the document.
  if (auto restored = restore_prefix_by_copy(*file, path, marker_offset, target); !restored)
    return std::unexpected(from_io_error(std::move(restored.error())));
  return undo_reply(target);
}

}  // namespace numerengine::server
