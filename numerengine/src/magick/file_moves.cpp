/*
 * Moves files so that only one chosen file may be replaced. identity_of looks a name up without
 * following a link, and gives nothing when the name is missing. rename_replacing_only uses it on
 * the target: a missing target goes through rename_without_replacing, and a target that is the
 * same file as `replaceable` is replaced by a plain rename. Any other target fails with
 * AlreadyExists.
 */
#include "magick/file_moves.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "server/rename_without_replacing.hpp"

namespace numerengine::magick {
namespace {

platform::IoError taken(const std::filesystem::path& path) {
  return platform::IoError(
      platform::IoErrorKind::AlreadyExists,
      fmt::format("{} already exists and is not replaced", quirepdf::cos::display_path(path)));
}

}  // namespace

std::expected<std::optional<FileIdentity>, platform::IoError> identity_of(
    const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return FileIdentity::of(info);
  if (errno == ENOENT) return std::nullopt;
  return std::unexpected(platform::IoError::last_os_error());
}

std::expected<void, platform::IoError> rename_replacing_only(
    const std::filesystem::path& from, const std::filesystem::path& to,
    const std::filesystem::path& replaceable) {
  auto target = identity_of(to);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!*target) {
    auto renamed = server::rename_without_replacing(from, to);
    // A file that appeared at `to` meanwhile gets the same message as one found there.
    if (!renamed && renamed.error().kind() == platform::IoErrorKind::AlreadyExists)
      return std::unexpected(taken(to));
    return renamed;
  }
  auto allowed = identity_of(replaceable);
  if (!allowed) return std::unexpected(std::move(allowed.error()));
  // A missing `replaceable` also fails here, since the target exists.
  if (*allowed != *target) return std::unexpected(taken(to));
  if (std::rename(from.c_str(), to.c_str()) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  return {};
}

}  // namespace numerengine::magick
