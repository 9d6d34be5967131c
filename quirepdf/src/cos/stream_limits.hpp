#pragma once
// How much an object stream or a cross-reference stream may decode to, and the error that names
// one that decodes to more.
#include <cstdint>
#include <string>
#include <string_view>

#include "cos/object.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

// The most bytes one object stream or cross-reference stream may decode to. An object stream
// is parsed whole, and its text takes up to forty times its size as objects (a stream of bare
// numbers), real object text about ten times; a million page dictionaries packed into one
// stream take about 30 MB of text.
inline constexpr std::uint64_t kMaxObjectStreamBytes = std::uint64_t{64} << 20;
// The most bytes the object streams of one document may decode to together: what a request
// may have to parse is bounded by this, not by how many streams a file lists.
inline constexpr std::uint64_t kMaxObjectStreamBytesPerDocument = std::uint64_t{256} << 20;

// A limit as a user reads it ("64 MiB", "17 bytes").
std::string size_text(std::uint64_t bytes);
// "the {kind} {id} is larger than {limit}", as InvalidData.
platform::IoError stream_too_large(std::string_view kind, Id id, std::uint64_t limit);

}  // namespace quirepdf::cos
