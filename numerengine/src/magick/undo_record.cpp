#include "magick/undo_record.hpp"

#include <re2/re2.h>

#include <fmt/format.h>

#include "platform/utf8.hpp"
#include "ttc_explode/plain_file_name.hpp"

namespace numerengine::magick {
namespace {

// Matched on bytes (Latin-1 to RE2), since a file name need not be UTF-8.
RE2::Options on_bytes() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  return options;
}

// Group 1 is the backup's name, group 2 the old stem (up to the last hyphen that a character
// other than a dot follows), group 3 the old extension with its dot.
const RE2& undo_pattern() {
  static const RE2 pattern(R"(NumerelUndo:((.*)-[^.\r\n]+(\.[^\r\n]*)?))", on_bytes());
  return pattern;
}

// A whole comment that is a stamp's record alone, whose names may hold line breaks: the old
// stem (anything), a hyphen, the random characters (ten, fewer for a long name) and the old
// extension (after the last dot, no line break).
const RE2& whole_comment_pattern() {
  static const RE2 pattern(R"((?s)NumerelUndo:((.*)-[a-z0-9]{1,10}(\.[^.\r\n]*)?))", on_bytes());
  return pattern;
}

platform::IoError not_plain(std::string_view what, std::string_view name) {
  return platform::IoError(
      platform::IoErrorKind::InvalidData,
      fmt::format("the image comment names {} \"{}\", which is not one plain file name", what,
                  platform::utf8_lossy(name)));
}

std::expected<UndoRecord, platform::IoError> checked(std::string backup, const std::string& stem,
                                                     const std::string& extension) {
  UndoRecord record{std::move(backup), stem + extension};
  if (!ttc_explode::is_plain_file_name(record.backup_name))
    return std::unexpected(not_plain("the backup", record.backup_name));
  if (!ttc_explode::is_plain_file_name(record.old_name))
    return std::unexpected(not_plain("the image's old name", record.old_name));
  return record;
}

}  // namespace

std::expected<std::optional<UndoRecord>, platform::IoError> find_undo_record(
    std::string_view comments) {
  constexpr std::string_view kPrefix = "NumerelUndo:";
  if (comments.find(kPrefix, 1) == std::string_view::npos) {
    std::string backup, stem, extension;
    if (RE2::FullMatch(comments, whole_comment_pattern(), &backup, &stem, &extension))
      return checked(std::move(backup), stem, extension);
  }
  while (!comments.empty()) {
    const std::size_t end = comments.find('\n');
    std::string_view line = comments.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    comments.remove_prefix(end == std::string_view::npos ? comments.size() : end + 1);

    std::string backup, stem, extension;  // an absent extension reads as empty
    if (!RE2::PartialMatch(line, undo_pattern(), &backup, &stem, &extension)) continue;
    return checked(std::move(backup), stem, extension);
  }
  return std::nullopt;
}

}  // namespace numerengine::magick
