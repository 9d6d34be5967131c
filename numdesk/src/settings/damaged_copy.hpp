#pragma once
// A settings file that could not be read is kept as it was, beside it, before the session
// writes its own settings over it: "<name>.damaged-<local time>", private to the user.
#include <QString>

#include <expected>

#include "platform/io_error.hpp"

namespace numdesk {

// Copies the file at `path` whole to a new file beside it; the copy's path.
std::expected<QString, platform::IoError> KeepDamagedCopy(const QString& path);

}  // namespace numdesk
