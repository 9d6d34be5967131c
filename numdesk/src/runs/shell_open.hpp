#pragma once
// Opens a file that a run made in the temporary folder (a label sheet, an exported log) in the
// program that the desktop associates with its type; when none can, a message box names the
// file and its folder. Nothing removes the file. Callable from any thread: the opening itself
// runs on the window thread.
#include <filesystem>

namespace numdesk {

void OpenWithShell(const std::filesystem::path& path);

}  // namespace numdesk
