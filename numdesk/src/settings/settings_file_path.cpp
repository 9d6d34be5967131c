/*
 * Finds where the settings file lives: the resource name joined to the XDG configuration folder,
 * which MakePrivateFolders makes with mode 0700 when missing; a folder that is unknown or cannot
 * be made leaves the bare name.
 */
#include "settings/settings_file_path.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "resources/string_table.hpp"
#include "settings/local_path.hpp"
#include "settings/private_files.hpp"

namespace numdesk {
namespace {

constexpr int kSettingsFileName = 61299;

// XDG's rule: a relative $XDG_CONFIG_HOME counts as unset.
std::optional<std::filesystem::path> ConfigurationFolder() {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  if (configured != nullptr && configured[0] == '/') return std::filesystem::path(configured);
  const char* home = std::getenv("HOME");
  // HOME follows the same rule: only an absolute value counts, so an unset or relative HOME gives
  // no folder.
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

}  // namespace

QString GetSettingsFilePath() {
  const QString name = LoadResourceString(kSettingsFileName);
  const std::optional<std::filesystem::path> folder = ConfigurationFolder();
  if (!folder || !MakePrivateFolders(*folder)) return name;
  return PathText(*folder / LocalPath(name));
}

}  // namespace numdesk
