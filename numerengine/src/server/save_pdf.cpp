// Saving a stamped PDF: one incremental update appended behind the end-of-revision marker and,
// when the file gets a new name, a line recording the old one; then the rename.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "durable/document_lock.hpp"
#include "cos/mutate.hpp"
#include "cos/save.hpp"
#include "cos/text_string.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/error_translation.hpp"
#include "server/file_version.hpp"
#include "server/rename_without_replacing.hpp"
#include "server/renamed_name.hpp"
#include "server/save_pending.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::save";

namespace cos = quirepdf::cos;
namespace durable = quirepdf::durable;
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

// After a rename that failed behind the checks, the update comes back out, so that a save that
// answers an error leaves the document's bytes as they were. It comes out as it went in, under
// the document's write lock, and only while the file is still what the save left: an opener or
// another save may have changed it after the save let the lock go, and cutting then would take
// their bytes, or fill the file up with zeros.
void cut_back(cos::Document& document, std::uint64_t length) {
  cos::TakenFile file(document.file(), "save_pdf(), cut back");
  const std::string shown = cos::display_path(document.path());
  const platform::File* disk = file->disk_file();
  if (disk == nullptr) return;
  auto locked = durable::LockedDocument::take(*disk);
  if (!locked) {
    LOG_WARN(kTarget, "{}: could not take the update back out after the failed rename: {}", shown,
             locked.error().text());
    return;
  }
  if (!locked->expect(document.file_state(), shown)) {
    LOG_WARN(kTarget,
             "{}: the update stays in after the failed rename: the file changed after it was "
             "saved",
             shown);
    return;
  }
  if (auto cut = locked->cut(*disk, length); !cut)
    LOG_WARN(kTarget, "{}: could not take the update back out after the failed rename: {}", shown,
             cut.error().text());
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

  // The save appends only to the file as the stamp read it (checked again under its lock).
  const std::uint64_t stamped_length = static_cast<std::uint64_t>(pending.stamped.size);
  auto rng = cos::boxed_thread_rng();
  if (auto saved = cos::save_changes(document, separator, *rng); !saved)
    return std::unexpected(from_error_chain(std::move(saved.error()).context("save_changes()")));

  // Renamed while still open, so that a failed rename can take the update back out.
  if (renaming) {
    if (auto renamed = rename_without_replacing(old_path, new_path); !renamed) {
      cut_back(document, stamped_length);
      return std::unexpected(rename_failure(std::move(renamed.error()), old_path, new_path));
    }
  }
  return numerel::SaveResponse();
}

}  // namespace numerengine::server
