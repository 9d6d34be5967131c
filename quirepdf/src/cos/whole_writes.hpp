#pragma once
// Writes that finish: a file may take fewer bytes than offered, so these go on until all are in.
#include <cstdint>
#include <expected>
#include <string_view>

#include "cos/byte_reader.hpp"
#include "cos/read_write_seek.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

// Writes all of `bytes`, taking as many writes as the file needs.
std::expected<void, platform::IoError> write_all(ReadWriteSeek& writer, std::string_view bytes);

// Copies exactly n bytes from the reader's position; a reader that ends early gives
// UnexpectedEof.
std::expected<void, platform::IoError> copy_exact(ByteReader& reader, ReadWriteSeek& writer,
                                                  std::uint64_t n);

}  // namespace quirepdf::cos
