#pragma once
// The PostScript name of a font, read from its name table.
#include <cstdint>
#include <string>

#include "platform/error_chain.hpp"
#include "ttc_explode/collection_reader.hpp"

namespace ttc_explode {

// The first record with name id 6 in table order, whatever its platform: UTF-16 records
// (platforms 0 and 3) are decoded as UTF-16BE, others as UTF-8, invalid sequences replaced.
// A table without one fails with InvalidData "Name table missing postscript font.". The
// text is outside input: callers check it before using it as a file name.
platform::Result<std::string> read_postscript_name(CollectionReader& reader,
                                                   std::uint64_t name_table_offset);

}  // namespace ttc_explode
