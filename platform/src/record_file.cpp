/*
 * Holds the helpers for a text record file. They check the file's ownership and mode, read bytes
 * at an offset, convert between bytes and hex text, and split lines of the form key, space, then
 * fields separated by spaces. take_record_line consumes one line from the front of the caller's
 * view, so repeated calls walk the record in order.
 */
#include "platform/record_file.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

// Returns the first reason the file fails the checks, or nullopt when it is a regular file owned
// by the effective user, with exactly mode 0600 and a single link.
std::optional<std::string_view> not_own_record(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_uid != ::geteuid()) return "owned by another user";
  // The mask keeps the setuid, setgid and sticky bits, so mode 04600 also fails.
  if ((info.st_mode & 07777) != 0600) return "not of mode 0600";
  if (info.st_nlink != 1) return "not a file of one name";
  return std::nullopt;
}

std::string read_at(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got =
        ::pread(fd, bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    // An error and end of file are treated alike: the result just comes back shorter than count.
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

std::string hex_text(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char c : bytes) {
    // The high nibble comes first, so byte 0x1F gives "1f".
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

namespace {

std::optional<unsigned> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

// An odd length or any non-hex character gives nullopt; digits may be either case, so "4A" and
// "4a" both give the byte 74.
std::optional<std::string> bytes_of_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto high = hex_digit(text[i]);
    const auto low = hex_digit(text[i + 1]);
    if (!high || !low) return std::nullopt;
    bytes += static_cast<char>(*high * 16 + *low);
  }
  return bytes;
}

// For the text "size 12 34\nrest" and the key "size", this returns {"12", "34"} and leaves text as
// "rest". A line with no newline, another key, or nothing after the key returns nullopt and leaves
// text unchanged.
std::optional<std::vector<std::string_view>> take_record_line(std::string_view& text,
                                                              std::string_view key) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ')
    return std::nullopt;
  text.remove_prefix(end + 1);
  line.remove_prefix(key.size() + 1);
  std::vector<std::string_view> fields;
  // Repeated spaces give empty fields: "a  b" splits into "a", "", "b".
  for (std::size_t space; (space = line.find(' ')) != std::string_view::npos;
       line.remove_prefix(space + 1))
    fields.push_back(line.substr(0, space));
  fields.push_back(line);
  return fields;
}

}  // namespace platform
