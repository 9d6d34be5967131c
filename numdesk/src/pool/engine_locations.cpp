// Where the engine program and ImageMagick are.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "platform/search_path.hpp"
#include "pool/engine_pool.hpp"

namespace numdesk {
namespace {

// When /proc/self/exe cannot be read, the result is an empty path, which the helpers below treat
// as a folder that could not be read.
std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

// Whether `name` is a file beside this program.
bool IsBesideProgram(const std::filesystem::path& folder, const char* name) {
  std::error_code error;
  // An empty folder yields false rather than testing a relative path. The error_code keeps
  // is_regular_file from throwing.
  return !folder.empty() && std::filesystem::is_regular_file(folder / name, error);
}

std::string BesideNumerel(const std::filesystem::path& folder) {
  // The wording depends on whether the folder is known, so the message never names an empty path.
  return folder.empty() ? std::string("beside Numerel (whose folder could not be read)")
                        : fmt::format("in {}, the folder Numerel runs from", folder.string());
}

// What the user can do about an engine that NUMERENGINE_EXE names, and about the one beside
// Numerel.
std::string NamedRemedy(const std::filesystem::path& folder) {
  return fmt::format(
      "Set NUMERENGINE_EXE to the path of numerengine, or unset it to use the numerengine {}.",
      BesideNumerel(folder));
}

constexpr const char* kBesideRemedy =
    "Install numerengine beside Numerel (installing Numerel again puts it there), or set "
    "NUMERENGINE_EXE to the path of numerengine. Until then no pages can be counted, stamped or "
    "undone.";

// Where the engine was looked for and what the user can do about it.
std::string EngineNotFound(const std::filesystem::path& folder, const char* named) {
  // When named is set, the variable points at something that is not a regular file. The remedy
  // offers both setting the variable and unsetting it.
  if (named != nullptr)
    return fmt::format(
        "Numerel cannot start its engine: NUMERENGINE_EXE names {}, which is no program "
        "file.\r\n\r\n{}",
        named, NamedRemedy(folder));
  return fmt::format(
      "Numerel cannot start its engine: there is no program numerengine {}.\r\n\r\n{}",
      BesideNumerel(folder), kBesideRemedy);
}

}  // namespace

std::string EnginePool::cannotStartText(std::string_view reason) const {
  const std::filesystem::path folder = ProgramFolder();
  // This text depends on whether NUMERENGINE_EXE is set now, not on how engineExe_ was found.
  if (std::getenv("NUMERENGINE_EXE") != nullptr)
    return fmt::format(
        "Numerel cannot start its engine: NUMERENGINE_EXE names {}, which does not start as "
        "the engine.\r\n\r\n{}\r\n\r\n{} Until then no pages can be counted, stamped or "
        "undone.",
        engineExe_.string(), reason, NamedRemedy(folder));
  return fmt::format(
      "Numerel cannot start its engine {}, the numerengine it was installed with.\r\n\r\n"
      "{}\r\n\r\n{}",
      engineExe_.string(), reason, kBesideRemedy);
}

std::filesystem::path EnginePool::findEngineExe() {
  const std::filesystem::path folder = ProgramFolder();
  const char* named = std::getenv("NUMERENGINE_EXE");
  std::error_code error;
  // When NUMERENGINE_EXE is set, the engine beside the program is never tried. For example, a
  // variable naming a missing file throws, even if numerengine sits in the program folder.
  if (named != nullptr && std::filesystem::is_regular_file(named, error)) return named;
  // Only with the variable unset is the program folder searched, and only for a regular file named
  // numerengine.
  if (named == nullptr && IsBesideProgram(folder, "numerengine")) return folder / "numerengine";
  throw std::runtime_error(EngineNotFound(folder, named));
}

std::filesystem::path EnginePool::findImageMagick() {
  const std::filesystem::path folder = ProgramFolder();
  // A magick program beside the desktop takes precedence over MAGICK_HOME and returns the program
  // folder itself.
  if (IsBesideProgram(folder, "magick")) return folder;
  // MAGICK_HOME is returned as it stands, without checking that the folder exists.
  if (const char* home = std::getenv("MAGICK_HOME")) return home;
  // ImageMagick 6 has no single program; the engine runs its tools from the search path.
  if (platform::find_on_search_path("identify") && platform::find_on_search_path("convert"))
    return {};
  throw std::runtime_error(
      "MAGICK_HOME and magick not found, nor identify and convert on the search path.");
}

}  // namespace numdesk
