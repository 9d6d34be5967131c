#pragma once
// Whether the objects that a document lists can be read: every in-use entry readable, and every
// object stream within the limits. Checked alike before a count and before a stamp, so that
// neither answers for a file that the other refuses.
#include "cos/document.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

// Fails, naming it, at the first in-use entry whose numbers cannot be read. Then decodes
// (without parsing) each object stream that an in-use entry names and that lies at an offset,
// and fails, naming it, at the first that decodes to more than the document's limit, or when
// together they decode to more than kMaxObjectStreamBytesPerDocument.
platform::Result<void> check_listed_objects(Document& document);

// "the cross-reference entry of object {number} cannot be read: "{row}"", as InvalidData.
platform::IoError malformed_entry(std::uint32_t number, std::string_view row);

}  // namespace quirepdf::cos
