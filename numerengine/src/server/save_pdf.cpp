// Saving a stamped PDF: one incremental update appended behind the end-of-revision marker and,
// when the file gets a new name, a line recording the old one; then the rename.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "cos/mutate.hpp"
#include "cos/save.hpp"
#include "cos/text_string.hpp"
#include "platform/io_error.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/error_translation.hpp"
#include "server/file_version.hpp"
#include "server/rename_without_replacing.hpp"
#include "server/renamed_name.hpp"
#include "server/save_pending.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;
using numerlib::server::Error;
using numerlib::server::from_error_chain;

// Both paths name one file (the new path may differ in spelling or be another hard link).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A name the rename line and the folder can hold: one component, on one line.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\n\0", 3)) == std::string_view::npos;
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : ".";
}

std::string rename_context(const std::filesystem::path& from, const std::filesystem::path& to) {
  return "rename(" + cos::display_path(from) + ", " + cos::display_path(to) + ")";
}

Error rename_failure(platform::IoError error, const std::filesystem::path& from,
                     const std::filesystem::path& to) {
  return from_error_chain(platform::ErrorChain(std::move(error)).context(rename_context(from, to)));
}

// Everything that would make the rename fail or destroy another file is refused before the
// file is written. Returns the old file name, as its exact bytes, that the rename line records.
HandlerResult<std::string> checked_rename(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
  const std::string old_name = cos::path_to_byte_string(from.filename());
  if (!is_plain_file_name(to.filename().native()))
    return std::unexpected(
        Error::bad_request("the new name " + cos::display_path(to) + " is not a plain file name"));
  if (!is_plain_file_name(old_name))
    return std::unexpected(Error::bad_request("the old name " + cos::display_path(from) +
                                              " cannot be recorded for undo"));
  // Renaming the link would make a new name beside it, and renaming its file would leave it
  // pointing at nothing: a file reached through a link keeps its name.
  struct stat named {};
  if (::lstat(from.c_str(), &named) == 0 && S_ISLNK(named.st_mode))
    return std::unexpected(Error::bad_request(
        cos::display_path(from) +
        " is a symbolic link, and a file reached through a link is saved where it is, under its "
        "own name: nothing was saved. Save it without a new name, or rename the file itself"));
  struct stat taken {};
  if (::lstat(to.c_str(), &taken) == 0)
    return std::unexpected(rename_failure(
        platform::IoError(platform::IoErrorKind::AlreadyExists, "the new name is taken"), from,
        to));
  if (errno != ENOENT)
    return std::unexpected(rename_failure(platform::IoError::last_os_error(), from, to));
  const std::filesystem::path folder = folder_of(to);
  struct stat place {};
  if (::stat(folder.c_str(), &place) != 0)
    return std::unexpected(rename_failure(platform::IoError::last_os_error(), from, to));
  if (!S_ISDIR(place.st_mode))
    return std::unexpected(rename_failure(
        platform::IoError(platform::IoErrorKind::NotFound, "the new folder is no folder"), from,
        to));
  // The rename writes both folders; access() also answers for root and read-only mounts.
  for (const auto& written : {folder_of(from), folder})
    if (::access(written.c_str(), W_OK | X_OK) != 0)
      return std::unexpected(rename_failure(platform::IoError::last_os_error(), from, to));
  struct stat origin {};
  if (::stat(folder_of(from).c_str(), &origin) != 0)
    return std::unexpected(rename_failure(platform::IoError::last_os_error(), from, to));
  if (origin.st_dev != place.st_dev)
    return std::unexpected(rename_failure(platform::IoError::from_errno(EXDEV), from, to));
  return old_name;
}

platform::Result<void> record_old_name(cos::Document& document, const std::string& old_name) {
  return document.mutate_trailer({"Root", "PieceInfo", "Numerel", "FileName"},
                                 {.create = true, .make_indirect = true},
                                 [&](cos::Document&, cos::Object& value) -> platform::Result<void> {
                                   value = cos::Object::parens_string(old_name);
                                   return {};
                                 });
}

}  // namespace

HandlerResult<numerel::SaveResponse> save_pdf(PendingSave::Pdf pending,
                                              const std::filesystem::path& new_path) {
  // Closed on every way out, with `pending`; a refused save drops the changes with it.
  cos::Document& document = pending.document;
  const std::filesystem::path old_path = document.path();
  if (auto unchanged = check_unchanged(old_path, pending.stamped); !unchanged)
    return std::unexpected(std::move(unchanged.error()));
  const bool renaming = !new_path.empty() && !same_file(old_path, new_path);

  std::string separator(kEndOfRevisionMarker);
  if (renaming) {
    auto old_name = checked_rename(old_path, new_path);
    if (!old_name) return std::unexpected(std::move(old_name.error()));
    if (auto recorded = record_old_name(document, *old_name); !recorded)
      return std::unexpected(from_error_chain(std::move(recorded.error())));
    separator += kRenameLinePrefix;
    separator += *old_name;
    separator += '\n';
  }

  // The save appends only to the file as the stamp read it (checked again under its lock), and
  // renames it under that lock: no undo or other save comes between the update and the name.
  // A rename that fails takes the update back out before the lock goes.
  std::optional<platform::IoError> rename_failed;
  const cos::AfterAppend rename = [&]() -> platform::Result<void> {
    if (!renaming) return {};
    auto renamed = rename_without_replacing(old_path, new_path);
    if (renamed) return {};
    rename_failed = renamed.error();
    return platform::fail(std::move(renamed.error()));
  };
  auto rng = cos::boxed_thread_rng();
  if (auto saved = cos::save_changes(document, separator, *rng, rename); !saved) {
    if (rename_failed) return std::unexpected(rename_failure(*rename_failed, old_path, new_path));
    return std::unexpected(from_error_chain(std::move(saved.error()).context("save_changes()")));
  }
  return numerel::SaveResponse();
}

}  // namespace numerengine::server
