#pragma once
// Small record files that the engine keeps for itself (update journals, notes of stamped
// copies): reading them whole, their hexadecimal fields and their "key value" lines, and the
// one rule for whether a file found by name is such a record of ours.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why the file that `info` describes is not a record that this process's user wrote; nothing
// when it is one: a regular file of this user with a single name and mode 0600. Records lie
// where others may make things by their name, so anything else is never read or changed.
std::optional<std::string_view> not_own_record(const struct stat& info);

// Up to `count` bytes at `offset` of the open file `fd`; fewer at its end or on a failed read.
std::string read_at(int fd, std::uint64_t offset, std::size_t count);

// The bytes as two lower-case hexadecimal digits each, and back (nothing for text that is not
// an even number of hexadecimal digits).
std::string hex_text(std::string_view bytes);
std::optional<std::string> bytes_of_hex(std::string_view text);

// The fields of the line "{key} {field} {field}..." at the front of `text`, which moves past
// it; nothing when the line is missing, unended or has another key.
std::optional<std::vector<std::string_view>> take_record_line(std::string_view& text,
                                                              std::string_view key);

}  // namespace platform
