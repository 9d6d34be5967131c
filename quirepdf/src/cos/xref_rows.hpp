#pragma once
// The rows of a classic cross-reference subsection, each kept as 20 bytes.
#include <cstdint>
#include <string>

#include "parse_state.hpp"

namespace quirepdf::cos {

// One row, read as qpdf reads it: its 18 bytes of fields after any white space left by the row
// before, then the white space that ends it, of any length (rows of 19, 20 and 21 bytes are all
// written). It is appended as 20 bytes, ended by two white-space bytes. A row whose fields run
// on into another byte keeps that byte, as 20 bytes taken without any skipping would. Never
// reads past the row: the trailer or the next subsection follows. False at the end of the input.
bool read_row(ParseState& state, std::string& entries);

// `count` rows appended to `entries`, as many calls of read_row would read them, up to the same
// place in the input, but taken in blocks. A count from the file sizes nothing larger than
// `room` before their bytes have been read; room made for rows that never came is given back.
void read_rows(ParseState& state, std::uint64_t count, std::uint64_t room, std::string& entries);

}  // namespace quirepdf::cos
