#pragma once
// Whether the bytes behind an end-of-revision marker are exactly the one incremental update that
// a stamped save appends there, and nothing else: a PDF may hold the marker's bytes for other
// reasons (a stamped file embedded in it, say), and such a file must never be cut back.
#include <cstdint>
#include <string>

#include "cos/read_write_seek.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::server {

// True when, after the marker at `marker_offset` and its rename line, one update section runs to
// the end of the file: its cross-reference section lies behind the marker, no other "%%EOF"
// comes before the file's last lines "startxref", its offset and "%%EOF", and its trailer's
// /Prev is the startxref of the bytes before the marker. Fails only when the file cannot be
// read.
platform::Result<bool> is_one_update_of_ours(quirepdf::cos::ReadWriteSeek& file,
                                             std::uint64_t marker_offset, const std::string& label);

}  // namespace numerengine::server
