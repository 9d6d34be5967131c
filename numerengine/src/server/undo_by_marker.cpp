#include "server/undo_by_marker.hpp"

#include <optional>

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

}  // namespace

HandlerResult<numerel::UndoResponse> undo_by_marker(
    std::unique_ptr<quirepdf::cos::FileReadWriteSeek> file, const std::filesystem::path& path,
    std::uint64_t marker_offset) {
  auto name = read_renamed_name(*file, marker_offset);
  if (!name) return std::unexpected(from_io_error(std::move(name.error())));

  // Settled before the file changes: a name that is refused or taken leaves the file as it was.
  std::optional<std::filesystem::path> target;
  if (!name->empty()) {
    auto found = rename_target(path, file->file().fd(), *name);
    if (!found) return std::unexpected(from_io_error(std::move(found.error())));
    target = std::move(*found);
  }

  auto cut = file->set_len(marker_offset);
  if (cut) {
    file.reset();
    if (target) {
      if (auto renamed = rename_without_replacing(path, *target); !renamed)
        return std::unexpected(from_io_error(std::move(renamed.error())));
    }
    return undo_reply(target);
  }
  LOG_DEBUG(kTarget, "{} cannot be cut in place ({}); restoring it by copying",
            quirepdf::cos::display_path(path), cut.error().text());
  if (auto restored = restore_prefix_by_copy(std::move(file), path, marker_offset, target);
      !restored)
    return std::unexpected(from_io_error(std::move(restored.error())));
  return undo_reply(target);
}

}  // namespace numerengine::server
