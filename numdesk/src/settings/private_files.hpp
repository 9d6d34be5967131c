#pragma once
// The desktop's own settings are the user's alone: folders it makes are 0700, its files 0600,
// and one of its files or folders found with a broader mode (made by an older version, or under
// a loose umask) is narrowed before it is written again.
#include <filesystem>

namespace numdesk {

// Makes each missing folder of `folder` with mode 0700; whether `folder` is a folder now.
bool MakePrivateFolders(const std::filesystem::path& folder);

// Narrows the file or folder at `path`, when it is ours and others may reach it, to the owner's
// bits. A link is not followed; a missing file is left missing.
void NarrowToOwner(const std::filesystem::path& path);

// As NarrowToOwner, and a missing file is made, empty and 0600, so that a writer which keeps an
// existing file's mode writes it private.
void MakePrivateFile(const std::filesystem::path& path);

}  // namespace numdesk
