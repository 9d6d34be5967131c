#pragma once
// FlateDecode: zlib-wrapped DEFLATE data. zlib inflates the raw DEFLATE data; the zlib header
// and the Adler-32 trailer are checked here, so that their messages and the tolerant handling
// of truncated data are our own.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include <zlib.h>

#include "cos/byte_reader.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::cos {

class FlateFilter final : public ByteReader {
 public:
  struct Decoder;

  // Reads and checks the two-byte zlib header at once.
  static std::expected<std::unique_ptr<ByteReader>, platform::IoError> open(
      std::unique_ptr<ByteReader> inner);

  // Only open() makes filters: the header must have been checked.
  class Key {
    friend class FlateFilter;
    Key() = default;
  };
  FlateFilter(Key, std::unique_ptr<ByteReader> inner);
  FlateFilter(const FlateFilter&) = delete;
  FlateFilter& operator=(const FlateFilter&) = delete;
  ~FlateFilter() override;

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;

 private:
  enum class State { Inflating, Checksum, Done };

  std::expected<void, platform::IoError> fill_input();
  // Reads the Adler-32 trailer after the DEFLATE data and compares it.
  std::expected<std::size_t, platform::IoError> check_trailer();
  // Truncated input: what was decoded has been given; log once and end the data.
  std::size_t end_early();

  std::unique_ptr<ByteReader> inner_;
  // Taken from the thread's spare decoders and given back at the end: setting one up allocates
  // its 32 KiB window anew, and a block as large as the input buffer makes the allocator tidy
  // its free lists, which together cost more than inflating one page's content stream.
  std::unique_ptr<Decoder> decoder_;
  z_stream* zlib_ = nullptr;  // decoder_'s
  std::span<unsigned char> input_;  // decoder_'s, read into before each use
  bool input_ended_ = false;
  State state_ = State::Inflating;
  // Set once the input ended inside the DEFLATE data or its checksum.
  bool ended_early_ = false;
  std::uint32_t adler_ = 1;  // Adler-32 of every byte given so far
  // An error of the DEFLATE data met after some bytes of that read; the next read reports it.
  std::optional<platform::IoError> failure_;
};

}  // namespace quirepdf::cos
