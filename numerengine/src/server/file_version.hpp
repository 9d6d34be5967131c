#pragma once
// What a file was when it was stamped. The save goes ahead only while the path still names that
// file, unchanged: otherwise the update or the stamped copy would land on bytes that the stamp
// never read, or on a file that is no longer the document.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "durable/document_lock.hpp"

#include "platform/io_error.hpp"
#include "server/handler_result.hpp"

namespace numerengine::server {

struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  // -1 matches no file: a version that could not be read never lets a save through.
  std::int64_t size = -1;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileVersion&) const = default;
};

// The file at `path`, symbolic links followed as when the stamp opens it.
std::expected<FileVersion, platform::IoError> version_of(const std::filesystem::path& path);
// The file as a document read it; none matches no file.
FileVersion version_of(const std::optional<quirepdf::durable::FileState>& state);

// Nothing while `path` names the file as `stamped` recorded it. Otherwise the save's error:
// the lookup's failure (NotFound when the file is gone), or OtherIoError when the file was
// replaced or changed.
HandlerResult<void> check_unchanged(const std::filesystem::path& path, const FileVersion& stamped);

}  // namespace numerengine::server
