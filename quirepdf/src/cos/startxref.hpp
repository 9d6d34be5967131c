#pragma once
// The "startxref" line near the end of a PDF file: where its newest cross-reference section is.
#include <cstdint>
#include <optional>
#include <string>

#include "buffered_reader.hpp"
#include "cos/read_write_seek.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

struct Startxref {
  std::uint64_t keyword_offset;  // of the "s" of the keyword
  std::uint64_t value;           // the integer that follows it
};

// The last "startxref" that lies before `end` (by default the end of the file) and the integer
// after it; InvalidData when there is none or no integer follows. `reader` reads `file`.
platform::Result<Startxref> read_startxref(ReadWriteSeek& file, BufferedReader& reader,
                                           const std::string& label,
                                           std::optional<std::uint64_t> end = std::nullopt);

}  // namespace quirepdf::cos
