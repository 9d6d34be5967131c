#include "settings/settings_file_path.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "resources/string_table.hpp"
#include "settings/local_path.hpp"

namespace numdesk {
namespace {

constexpr int kSettingsFileName = 61299;

// XDG's rule: a relative $XDG_CONFIG_HOME counts as unset.
std::optional<std::filesystem::path> ConfigurationFolder() {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  if (configured != nullptr && configured[0] == '/') return std::filesystem::path(configured);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

// Each missing folder on the way is made private to the user, as XDG asks.
bool MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

QString GetSettingsFilePath() {
  const QString name = LoadResourceString(kSettingsFileName);
  const std::optional<std::filesystem::path> folder = ConfigurationFolder();
  if (!folder || !MakeFolders(*folder)) return name;
  return PathText(*folder / LocalPath(name));
}

}  // namespace numdesk
