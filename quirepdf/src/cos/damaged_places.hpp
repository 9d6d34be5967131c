#pragma once
// Naming the places where a file's bytes were lost. An update cut back while its writer was
// still at work leaves zeros where its objects and cross-reference data belong; the parser
// reads a zero byte as white space and would pass over them to whatever follows, so a lost
// object would be read as another one. These checks refuse such a place by name instead.
#include <cstdint>
#include <string_view>

#include "cos/byte_reader.hpp"
#include "cos/id.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

// Fails (InvalidData) when the bytes at `position` of `reader`, where the cross-reference data
// list object `id` at `listed_offset`, are zeros or the header of another object. The reader is
// left at `position`.
platform::Result<void> check_object_place(SeekableReader& reader, std::uint64_t position, Id id,
                                          std::uint64_t listed_offset, std::string_view label);

// Fails (InvalidData) when the cross-reference section at `position` (listed at `offset`) lies
// in zeros. The reader is left at `position`.
platform::Result<void> check_section_place(SeekableReader& reader, std::uint64_t position,
                                           std::uint64_t offset, std::string_view label);

// Fails (InvalidData) when the file goes on behind its last "startxref" (at `keyword_offset`)
// with bytes written there and then more zeros than padding explains: an update whose bytes
// were lost, whose end other readers no longer find either. Zeros right behind the end are
// padding and pass. The reader's position is left unspecified.
platform::Result<void> check_zeroed_end(SeekableReader& reader, std::uint64_t keyword_offset,
                                        std::uint64_t file_size, std::string_view label);

}  // namespace quirepdf::cos
