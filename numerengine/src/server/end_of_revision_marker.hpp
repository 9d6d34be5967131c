#pragma once

#include <string_view>

namespace numerengine::server {

// Written at the old end of a PDF file before each stamped save; undo cuts the
// file back to where the last copy begins. Two comment lines of random Base64
// make an accidental match inside ordinary PDF data practically impossible.
// Exactly 133 bytes: "\n" + ("%" + 64 characters + "\n") * 2.
inline constexpr std::string_view kEndOfRevisionMarker =
    "\n"
    "%+6mrUEdGnsXQYy6aMyOrXwvowL72goypUJGOJNMNlSKQvLTVO+mWoGvQeVOPlKcf\n"
    "%vGJv4ODi/oejp5iVF/W1NPZasCiCEKfbHjT6CRfXS47stcNzOERk24rbkuDYzTXK\n";

static_assert(kEndOfRevisionMarker.size() == 133);

}  // namespace numerengine::server
