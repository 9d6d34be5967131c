// Where the engine program and ImageMagick are.
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/search_path.hpp"
#include "pool/engine_pool.hpp"

namespace numdesk {
namespace {

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

// Whether `name` is a file beside this program.
bool IsBesideProgram(const std::filesystem::path& folder, const char* name) {
  std::error_code error;
  return !folder.empty() && std::filesystem::is_regular_file(folder / name, error);
}

}  // namespace

std::filesystem::path EnginePool::findEngineExe() {
  if (const char* named = std::getenv("NUMERENGINE_EXE")) return named;
  const std::filesystem::path folder = ProgramFolder();
  if (IsBesideProgram(folder, "numerengine")) return folder / "numerengine";
  throw std::runtime_error("Could not find numerengine.");
}

std::filesystem::path EnginePool::findImageMagick() {
  const std::filesystem::path folder = ProgramFolder();
  if (IsBesideProgram(folder, "magick")) return folder;
  if (const char* home = std::getenv("MAGICK_HOME")) return home;
  // ImageMagick 6 has no single program; the engine runs its tools from the search path.
  if (platform::find_on_search_path("identify") && platform::find_on_search_path("convert"))
    return {};
  throw std::runtime_error(
      "MAGICK_HOME and magick not found, nor identify and convert on the search path.");
}

}  // namespace numdesk
