#pragma once
// A document as the file it is: one file reached under several names (a hard link, a symbolic
// link beside it) is one document, which two engines must never change at once.
#include <sys/types.h>

#include <QString>

#include <utility>
#include <variant>

namespace numdesk {

// The file's device and inode; a path that names no file that can be looked at stands for
// itself.
using DocumentKey = std::variant<std::pair<dev_t, ino_t>, QString>;

DocumentKey DocumentKeyOf(const QString& path);

}  // namespace numdesk
