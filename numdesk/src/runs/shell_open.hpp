#pragma once
// Opens a file in the program that the desktop associates with its type. Callable from any
// thread: the opening itself runs on the application's (window) thread.
#include <filesystem>

namespace numdesk {

void OpenWithShell(const std::filesystem::path& path);

}  // namespace numdesk
