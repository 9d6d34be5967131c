#pragma once
// Whether the bytes behind an end-of-revision marker are exactly the one incremental update that
// a stamped save appends there, and nothing else: a PDF may hold the marker's bytes for other
// reasons (a stamped file embedded in it, say), and such a file must never be cut back.
#include <cstdint>
#include <string>

#include "cos/read_write_seek.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::server {

// True when, after the marker at `marker_offset` and its rename line, one update runs to
// the end of the file: the file ends with the lines "startxref", its offset and "%%EOF"; the
// cross-reference section there lies behind the marker, its trailer's /Prev is the startxref of
// the bytes before the marker, and the objects that it lists, each read as an object, fill
// every byte from the rename line to the section (to the last lines, for a cross-reference
// stream), with nothing but white space between the trailer and those lines. Fails only when
// the file cannot be read.
platform::Result<bool> is_one_update_of_ours(quirepdf::cos::ReadWriteSeek& file,
                                             std::uint64_t marker_offset, const std::string& label);

}  // namespace numerengine::server
