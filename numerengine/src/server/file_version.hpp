#pragma once
// Whether a path still names the file that was stamped, unchanged, told by the document lock's
// one `FileState`. The save goes ahead only then (and checks again under the file's lock):
// otherwise the update or the stamped copy would land on bytes that the stamp never read, or on
// a file that is no longer the document.
#include <filesystem>
#include <optional>

#include "durable/document_lock.hpp"
#include "server/handler_result.hpp"

namespace numerengine::server {

// The file at `path` now, symbolic links followed as when the stamp opens it; none when it
// cannot be looked at (which matches no file).
std::optional<quirepdf::durable::FileState> stamped_state_at(const std::filesystem::path& path);

// Nothing while `path` names the file as `stamped` recorded it. Otherwise the save's error:
// the lookup's failure (NotFound when the file is gone), or OtherIoError when the file was
// replaced or changed, or was never read.
HandlerResult<void> check_unchanged(const std::filesystem::path& path,
                                    const std::optional<quirepdf::durable::FileState>& stamped);

}  // namespace numerengine::server
