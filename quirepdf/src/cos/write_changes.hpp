#pragma once
// Writes a document's changes as one incremental update: the changed objects, a cross-reference
// section (a classic table when any loaded section is one, else a cross-reference stream with
// object streams), the trailer with a new /ID, and the closing startxref lines.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "buffered_writer.hpp"
#include "cos/document.hpp"
#include "digest64.hpp"

namespace quirepdf::cos {

// The writer stands at the end of the file, after the separator.
WriteResult write_changes(Document& document, BufferedWriter& writer);

// Replaces the trailer's /ID: the old first element when it is a string, else the digest, and
// the digest of the update as the second.
void update_file_id(Document& document, Digest64 digest);

// An object stream of the given header and body: its dictionary and compressed data.
Stream build_object_stream(std::string_view body, std::string_view header, std::size_t count);

// The low `width` bytes of the value, most significant first.
std::string be_bytes(std::uint64_t value, std::size_t width);
// The runs of consecutive object numbers, in list order, as (first, count).
std::vector<std::pair<std::uint32_t, std::uint32_t>> number_runs(const std::vector<Id>& ids);

}  // namespace quirepdf::cos
