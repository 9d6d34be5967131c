#pragma once
// The canonical text form in which the document oracle test compares our objects with what
// qpdf reads (oracle_objects.py prints the same form): null, true, false, numbers, /name and
// (string) with every byte but letters, digits, "-", "." and "_" as #xx, ref:N:G, [ ... ],
// << key value ... >> in bytewise key order without null entries, and
// "stream << ... >> data(...)" with the raw stream data.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cos/object.hpp"

namespace quirepdf::testing {

// A stream must hold its data in memory; one whose data is still in the file shows
// "data(not loaded)".
std::string canonical_text(const cos::Object& object);

// Bytes as the canonical form writes them inside names, strings and stream data.
std::string canonical_bytes(std::string_view bytes);

// Two canonical lines are the same when every token is, except that numbers are compared by
// value ("1.50" and "1.5", "-0.5" and "-.5" agree).
::testing::AssertionResult same_canonical(std::string_view ours, std::string_view theirs);

}  // namespace quirepdf::testing
