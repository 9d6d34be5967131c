#pragma once
// Opens a temporary file of a run in the program that the desktop associates with its type;
// when none can, a message box names the file and its folder. The file goes when the
// application ends. Callable from any thread: the opening itself runs on the window thread.
#include <filesystem>

namespace numdesk {

void OpenWithShell(const std::filesystem::path& path);

}  // namespace numdesk
