#pragma once
// The text of a name-table record from its raw bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace ttc_explode {

// Records of the Unicode (0) and Windows (3) platforms hold UTF-16BE; they are decoded as
// such, with unpaired surrogates and an odd last byte as U+FFFD. Other platforms' bytes are
// taken as UTF-8 with invalid sequences replaced (PostScript names are ASCII there).
std::string name_record_text(std::uint16_t platform_id, std::string_view bytes);

}  // namespace ttc_explode
