#pragma once
// Paths cross the pipe as OsString: their UTF-16 code units. A Linux path is bytes, so it goes
// through the lossless mapping of platform/utf8.hpp, which keeps every file name intact.
#include <filesystem>

#include "server/numerel.pb.h"

namespace numerlib::server {

// The path's UTF-16 code units, one per element: valid UTF-8 as its code points (from U+10000
// as surrogate pairs), each byte that is not valid UTF-8 as a lone surrogate U+DC80..U+DCFF.
numerel::OsString os_string_from_path(const std::filesystem::path& path);

// The inverse: the low 16 bits of each element are one UTF-16 unit (higher bits are dropped);
// a lone surrogate that stands for no byte of a Linux path becomes U+FFFD.
std::filesystem::path path_from_os_string(const numerel::OsString& text);

// Whether the path holds a NUL unit, which no Linux path can: the system would see only the
// part before it.
bool holds_nul(const numerel::OsString& text);

}  // namespace numerlib::server
