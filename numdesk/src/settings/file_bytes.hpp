#pragma once
// Reading a settings or document-list file whole. Other programs may read and write it
// meanwhile; only a regular file is read, so a folder or a FIFO is refused without waiting.
#include <QString>

#include <expected>
#include <filesystem>
#include <string>

#include "platform/io_error.hpp"

namespace numdesk {

std::expected<std::string, platform::IoError> ReadWholeFile(const std::filesystem::path& path);

// The raw bytes of the file, for the view's snapshot; empty when it cannot be read.
std::string ReadFileBytes(const QString& path);

}  // namespace numdesk
