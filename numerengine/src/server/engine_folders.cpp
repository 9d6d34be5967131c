/*
 * Locates the engine's folders under the user's data folder; the find_ functions create missing
 * ones on each call, while journal_dir and stamping_dir only build the path.
 */
#include "server/engine_folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/io_error.hpp"
#include "platform/private_folder.hpp"

namespace numerengine::server {
namespace {

// Creates each missing folder of `path` with mode 0700; existing ones are left as they are.
platform::Result<void> create_private_folders(const std::filesystem::path& path) {
  std::filesystem::path partial;
  // Each prefix is tried in turn, so every missing ancestor is made; mkdir's mode is narrowed
  // further by the process umask.
  for (const auto& part : path) {
    partial /= part;
    // EEXIST also comes back when a plain file holds the name, which is why the whole path is
    // checked with stat afterwards.
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to create the folder {}", partial.string()));
  }
  struct stat info {};
  // stat follows symbolic links, so a link to a folder passes as a folder.
  if (::stat(path.c_str(), &info) != 0)
    return platform::fail(platform::IoError::last_os_error(),
                          fmt::format("failed to create the folder {}", path.string()));
  if (!S_ISDIR(info.st_mode))
    return platform::fail(platform::IoError::from_errno(ENOTDIR),
                          fmt::format("{} is not a folder", path.string()));
  return {};
}

platform::Result<std::filesystem::path> find_engine_folder(const char* name) {
  // The data folder is not created on its own; create_private_folders makes it along with the
  // named folder.
  auto data_dir = engine_data_dir();
  if (!data_dir) return platform::fail(std::move(data_dir.error()));
  std::filesystem::path folder = *data_dir / name;
  if (auto created = create_private_folders(folder); !created)
    return platform::fail(std::move(created.error()));
  return folder;
}

}  // namespace

platform::Result<std::filesystem::path> engine_data_dir() {
  std::optional<std::filesystem::path> folder = platform::numerel_data_folder();
  // numerel_data_folder gives nothing when neither variable is absolute; this turns that into an
  // error the caller can report.
  if (!folder)
    return platform::fail(platform::ErrorChain::message(
        "the user's data folder is unknown: neither XDG_DATA_HOME nor HOME is an absolute path"));
  return *std::move(folder);
}

platform::Result<std::filesystem::path> find_undo_dir() { return find_engine_folder("undo"); }

platform::Result<std::filesystem::path> find_fonts_dir() { return find_engine_folder("fonts"); }

platform::Result<std::filesystem::path> find_work_dir() { return find_engine_folder("work"); }

platform::Result<std::filesystem::path> journal_dir() {
  auto data_dir = engine_data_dir();
  if (!data_dir) return platform::fail(std::move(data_dir.error()));
  return *data_dir / "journals";
}

platform::Result<std::filesystem::path> find_stamping_dir() {
  return find_engine_folder("stamping");
}

platform::Result<std::filesystem::path> stamping_dir() {
  auto data_dir = engine_data_dir();
  if (!data_dir) return platform::fail(std::move(data_dir.error()));
  return *data_dir / "stamping";
}

}  // namespace numerengine::server
