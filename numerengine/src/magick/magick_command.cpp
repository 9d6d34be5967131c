/*
 * Finds ImageMagick 7's magick under MAGICK_HOME, with identify as its subcommand, or else the
 * bare identify name, looked up on the search path.
 */
#include "magick/magick_command.hpp"

#include <cstdlib>
#include <filesystem>

namespace numerengine::magick {

std::optional<platform::ChildCommand> magick_command() {
  const char* home = std::getenv("MAGICK_HOME");
  // An unset and an empty MAGICK_HOME are treated alike: no magick program.
  if (home == nullptr || home[0] == '\0') return std::nullopt;
  const std::filesystem::path program = std::filesystem::path(home) / "magick";
  std::error_code ignored;
  // The error code keeps exists from throwing; a path it cannot check counts as missing.
  if (!std::filesystem::exists(program, ignored)) return std::nullopt;
  // A name without "/" would be looked up on the search path instead.
  return platform::ChildCommand{std::filesystem::absolute(program, ignored).string(), {}};
}

platform::ChildCommand identify_command() {
  if (std::optional<platform::ChildCommand> magick = magick_command()) {
    magick->arguments.push_back("identify");
    return *magick;
  }
  return platform::ChildCommand{"identify", {}};
}

}  // namespace numerengine::magick
