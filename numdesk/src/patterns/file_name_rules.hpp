#pragma once
// What a document name may hold, and the extensions that a document's file name sheds.
#include <string>
#include <string_view>

namespace numdesk {

// True for code units 0 to 31 and for the double quote, "/", ":", "<", ">", "\" and "|".
// "*" and "?" pass; units from 0x80 up are never bad, so a UTF-8 byte may be given as
// static_cast<unsigned char>.
bool IsBadFileNameChar(char16_t unit);

// The name without the first of ".pdf", ".tif", ".tiff", ".jpeg", ".jpe", ".jpg" (any ASCII
// case) that ends it, unless that suffix is the whole name.
std::string StripKnownExtension(std::string_view name);

}  // namespace numdesk
