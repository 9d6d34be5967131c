#pragma once
// Moving files into place without replacing anyone else's: the image may be replaced by its own
// stamped or restored copy, and nothing else.
#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>

#include "durable/document_lock.hpp"
#include "platform/io_error.hpp"

namespace numerengine::magick {

// A directory entry's file (the entry itself, a symbolic link not followed): the document
// lock's own identity of a file.
using FileIdentity = quirepdf::durable::FileIdentity;

// Nothing when no file has that name; an error when the name cannot be looked up.
std::expected<std::optional<FileIdentity>, platform::IoError> identity_of(
    const std::filesystem::path& path);

// Renames `from` to `to` when `to` is missing (never replacing a file that appears meanwhile)
// or is the file `replaceable` (looked up just before); any other file at `to` fails with
// AlreadyExists and stays.
std::expected<void, platform::IoError> rename_replacing_only(
    const std::filesystem::path& from, const std::filesystem::path& to,
    const std::filesystem::path& replaceable);

}  // namespace numerengine::magick
