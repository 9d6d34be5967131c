#pragma once
// Reads, writes and copies at given offsets of open files, whatever their file offsets, each
// retried until done or failed.
#include <cstdint>
#include <expected>
#include <span>

#include "platform/io_error.hpp"

namespace platform {

// Exactly `bytes.size()` bytes at `at`; false when the file ends first.
std::expected<bool, IoError> read_exact_at(int fd, std::uint64_t at,
                                           std::span<unsigned char> bytes);

std::expected<void, IoError> write_all_at(int fd, std::uint64_t at,
                                          std::span<const unsigned char> bytes);

// `length` bytes at `from_at` of `from` to `to_at` of `to`: in the kernel where the file
// systems can, else through a buffer. A source that ends first is UnexpectedEof.
std::expected<void, IoError> copy_range(int from, std::uint64_t from_at, int to,
                                        std::uint64_t to_at, std::uint64_t length);

}  // namespace platform
