#include "magick/copy_note.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <vector>

#include "cos/save.hpp"
#include "platform/log.hpp"
#include "platform/record_file.hpp"
#include "platform/unique_fd.hpp"
#include "server/engine_folders.hpp"
#include "server/error_description.hpp"
#include "server/rename_without_replacing.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick";
constexpr std::string_view kHeading = "numerel stamped copy\n";
constexpr std::string_view kNoteExtension = ".note";
// A note being written; one that nobody holds is what an engine killed meanwhile left.
constexpr std::string_view kPartialExtension = ".partial";
// A live engine locks a note of its own within moments of making it.
constexpr std::time_t kPartialLockedWithin = 60;
// A note whose folder cannot be reached (a share not mounted) waits this long for it.
constexpr std::time_t kUnreachableKept = 30 * 86400;
// How long a note just made may wait for its lock.
constexpr std::chrono::milliseconds kLockPatience{2000};
// Two paths of at most 4096 bytes, hex-encoded, and a few numbers.
constexpr std::size_t kNoteLimit = 32 * 1024;

using quirepdf::cos::display_path;

template <class Number>
bool number(std::string_view text, Number& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::optional<FileIdentity> take_identity(std::string_view& text, std::string_view key) {
  auto fields = platform::take_record_line(text, key);
  FileIdentity identity{};
  if (!fields || fields->size() != 2 || !number((*fields)[0], identity.device) ||
      !number((*fields)[1], identity.inode))
    return std::nullopt;
  return identity;
}

std::optional<std::string> take_hex(std::string_view& text, std::string_view key) {
  auto fields = platform::take_record_line(text, key);
  if (!fields || fields->size() != 1) return std::nullopt;
  return platform::bytes_of_hex((*fields)[0]);
}

bool is_own_file(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

void drop_note(int notes, const std::string& note_name) {
  if (::unlinkat(notes, note_name.c_str(), 0) != 0 && errno != ENOENT)
    LOG_WARN(kTarget, "Could not remove the note {}: {}", note_name,
             platform::IoError::last_os_error().text());
}

// The note's folder, when it is still the one noted (whatever the path leads through now).
platform::UniqueFd noted_folder(const CopyNote& note) {
  platform::UniqueFd folder(::open(note.folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat place {};
  if (!folder.valid() || ::fstat(folder.get(), &place) != 0 ||
      FileIdentity::of(place) != note.folder)
    folder.reset();
  return folder;
}

// One file in the stamping folder. A note that no engine holds was left by one that is gone:
// the copy it names goes, and so does the note, unless the copy cannot be reached now and the
// note is not old. A note half written goes too; one still held stays.
void take_back(int notes, const std::string& note_name) {
  platform::UniqueFd file(
      ::openat(notes, note_name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || platform::not_own_record(info)) return;
  // The engine that wrote it holds it until its copy is saved or removed.
  auto lock = platform::WriteLock::try_take(file.get());
  if (!lock) return;
  // Opened before its engine gave the name to a newer note (and let the old one go): the name
  // is that engine's still.
  struct stat named {};
  if (::fstatat(notes, note_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      FileIdentity::of(named) != FileIdentity::of(info))
    return;
  const std::time_t age = ::time(nullptr) - info.st_mtime;
  // A copy gets its name only after its note has its own: a note never named is one whose
  // copy never appeared.
  if (note_name.ends_with(kPartialExtension)) {
    // Made and not yet locked by a live engine, when it is younger than this.
    if (age > kPartialLockedWithin) drop_note(notes, note_name);
    return;
  }
  const std::optional<CopyNote> note = parse_note(platform::read_at(file.get(), 0, kNoteLimit + 1));
  if (!note) {
    LOG_WARN(kTarget, "{} is not a whole note of a stamped copy, and names no copy; it goes",
             note_name);
    return drop_note(notes, note_name);
  }
  const std::filesystem::path copy_path = note->folder_path / note->name;
  const platform::UniqueFd folder = noted_folder(*note);
  const CopyOutcome outcome =
      folder.valid() ? remove_own_copy(folder.get(), *note) : CopyOutcome::OutOfReach;
  switch (outcome) {
    case CopyOutcome::OutOfReach:
      if (age < kUnreachableKept) return;  // the next engine tries again
      LOG_INFO(kTarget, "The stamped copy {} has been out of reach for {} days; its note goes",
               display_path(copy_path), age / 86400);
      break;
    case CopyOutcome::Removed:
      LOG_INFO(kTarget,
               "Removed the stamped copy {} that an engine which stopped early left behind",
               display_path(copy_path));
      break;
    case CopyOutcome::Replaced:
      LOG_INFO(kTarget,
               "{} is no longer the stamped copy that an engine which stopped early left "
               "behind; it stays",
               display_path(copy_path));
      break;
    case CopyOutcome::Missing:  // saved, or removed by hand
      break;
  }
  drop_note(notes, note_name);
}

}  // namespace

std::string format_note(const CopyNote& note) {
  std::string text(kHeading);
  text += fmt::format("image {} {}\nmode {:o}\nfolder {} {}\n", note.image.device, note.image.inode,
                      note.image_mode, note.folder.device, note.folder.inode);
  if (!note.copy)
    text += "copy -\n";
  else if (!note.size)
    text += fmt::format("copy {} {}\n", note.copy->device, note.copy->inode);
  else
    text += fmt::format("copy {} {} {}\n", note.copy->device, note.copy->inode, *note.size);
  text += "name " + platform::hex_text(note.name) + "\n";
  text += "path " + platform::hex_text(note.folder_path.native()) + "\n";
  return text;
}

std::optional<CopyNote> parse_note(std::string_view text) {
  if (!text.starts_with(kHeading)) return std::nullopt;
  text.remove_prefix(kHeading.size());
  CopyNote note;
  auto image = take_identity(text, "image");
  auto mode = platform::take_record_line(text, "mode");
  auto folder = take_identity(text, "folder");
  if (!image || !mode || mode->size() != 1 || !number((*mode)[0], note.image_mode, 8) ||
      note.image_mode > 07777 || !folder)
    return std::nullopt;
  note.image = *image;
  note.folder = *folder;
  if (text.starts_with("copy -\n")) {
    text.remove_prefix(7);
  } else {
    auto fields = platform::take_record_line(text, "copy");
    FileIdentity copy{};
    std::uint64_t size = 0;
    if (!fields || fields->size() < 2 || fields->size() > 3 || !number((*fields)[0], copy.device) ||
        !number((*fields)[1], copy.inode) || (fields->size() == 3 && !number((*fields)[2], size)))
      return std::nullopt;
    note.copy = copy;
    if (fields->size() == 3) note.size = size;
  }
  auto name = take_hex(text, "name");
  auto path = take_hex(text, "path");
  if (!name || !path || !text.empty()) return std::nullopt;
  // One plain name beside the image, in an absolute folder.
  if (name->empty() || *name == "." || *name == ".." ||
      name->find_first_of(std::string_view("/\0", 2)) != std::string::npos ||
      !path->starts_with('/') || path->find('\0') != std::string::npos)
    return std::nullopt;
  note.name = std::move(*name);
  note.folder_path = std::move(*path);
  return note;
}

HeldNote::HeldNote(HeldNote&& other) noexcept
    : file_(std::move(other.file_)),
      lock_(std::move(other.lock_)),
      path_(std::exchange(other.path_, {})) {
  other.file_.reset();
  other.lock_.reset();
}

HeldNote& HeldNote::operator=(HeldNote&& other) noexcept {
  if (this != &other) {
    remove();
    file_ = std::move(other.file_);
    lock_ = std::move(other.lock_);
    other.file_.reset();
    other.lock_.reset();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

HeldNote::~HeldNote() { remove(); }

void HeldNote::remove() noexcept {
  // Removed while still locked, so that no other engine reads it as left behind.
  if (!path_.empty() && ::unlink(path_.c_str()) != 0 && errno != ENOENT)
    LOG_WARN(kTarget, "Could not remove the note {}: {}", display_path(path_),
             platform::IoError::last_os_error().text());
  path_.clear();
  lock_.reset();
  file_.reset();
}

namespace {

struct LockedNote {
  platform::FreshFile made;
  platform::WriteLock lock;
};

// The note written whole, and locked, under a name that no engine reads as a note.
platform::Result<LockedNote> write_partial(const std::filesystem::path& folder,
                                           const CopyNote& note) {
  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  auto made = platform::create_fresh_file(
      [&] {
        return folder /
               fmt::format(".{}{}", quirepdf::cos::random_string(*rng, 16), kPartialExtension);
      },
      16);
  if (!made)
    return platform::fail(std::move(made.error()),
                          fmt::format("failed to write a note in {}", display_path(folder)));
  // Another engine's sweep may hold it for a moment: it finds it young, and lets it be.
  auto lock = platform::WriteLock::take_within(made->file.fd(), kLockPatience);
  if (!lock) return platform::fail(std::move(lock.error()), "failed to lock a note");
  if (auto written = made->file.write_all(format_note(note)); !written)
    return platform::fail(std::move(written.error()), "failed to write a note");
  return LockedNote{std::move(*made), std::move(*lock)};
}

}  // namespace

platform::Result<HeldNote> HeldNote::write(const CopyNote& note) {
  auto folder = server::find_stamping_dir();
  if (!folder)
    return platform::fail(platform::IoError(platform::IoErrorKind::Other, "no stamping folder"),
                          fmt::format("failed to find the stamping folder: {}",
                                      server::describe_error(folder.error())));
  auto partial = write_partial(*folder, note);
  if (!partial) return platform::fail(std::move(partial.error()));
  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  HeldNote held;
  const std::filesystem::path path =
      *folder / (quirepdf::cos::random_string(*rng, 16) + std::string(kNoteExtension));
  if (auto renamed = server::rename_without_replacing(partial->made.owner.path(), path); !renamed)
    return platform::fail(std::move(renamed.error()), "failed to name a note");
  partial->made.owner.release();
  held.file_ = std::move(partial->made.file);
  held.lock_ = std::move(partial->lock);
  held.path_ = path;
  return held;
}

std::expected<void, platform::IoError> HeldNote::rewrite(const CopyNote& note) {
  if (!file_) return std::unexpected(platform::IoError(platform::IoErrorKind::NotFound, "no note"));
  // A whole new note, locked before it takes the old one's name: at no moment does the name
  // hold a part of a note, or one that another engine could take as left behind.
  auto partial = write_partial(path_.parent_path(), note);
  if (!partial)
    return std::unexpected(platform::IoError(platform::IoErrorKind::Other, partial.error().text()));
  if (::rename(partial->made.owner.path().c_str(), path_.c_str()) != 0)
    return std::unexpected(platform::IoError::last_os_error());
  partial->made.owner.release();
  // The old note lets go only once it has lost its name.
  lock_ = std::move(partial->lock);
  file_ = std::move(partial->made.file);
  return {};
}

CopyOutcome remove_own_copy(int folder, const CopyNote& note) {
  struct stat info {};
  // The name itself: a link there is something else, never followed.
  if (::fstatat(folder, note.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? CopyOutcome::Missing : CopyOutcome::OutOfReach;
  if (!is_own_file(info)) return CopyOutcome::Replaced;
  const unsigned bits = info.st_mode & 07777;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const bool ours = note.copy ? FileIdentity::of(info) == *note.copy &&
                                    (!note.size || size == *note.size) &&
                                    (bits == 0600 || bits == note.image_mode)
                              : size == 0 && bits == 0600;
  // Whoever could put another file at the name between the look and the removal can write the
  // folder, and so could remove that file as well.
  if (!ours) return CopyOutcome::Replaced;
  if (::unlinkat(folder, note.name.c_str(), 0) != 0)
    return errno == ENOENT ? CopyOutcome::Missing : CopyOutcome::OutOfReach;
  return CopyOutcome::Removed;
}

void remove_left_copies() {
  auto folder = server::stamping_dir();
  if (!folder) {
    LOG_DEBUG(kTarget, "No stamping folder to look for copies left behind: {}",
              server::describe_error(folder.error()));
    return;
  }
  platform::UniqueFd notes(::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!notes.valid()) return;  // no engine has noted a copy yet
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::fcntl(notes.get(), F_DUPFD_CLOEXEC, 0))) {
    while (const dirent* entry = ::readdir(listing)) {
      std::string name = entry->d_name;
      if ((name.ends_with(kNoteExtension) && !name.starts_with('.')) ||
          (name.ends_with(kPartialExtension) && name.starts_with('.')))
        names.push_back(std::move(name));
    }
    ::closedir(listing);
  }
  for (const std::string& name : names) take_back(notes.get(), name);
}

}  // namespace numerengine::magick
