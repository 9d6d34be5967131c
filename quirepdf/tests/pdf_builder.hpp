#pragma once
// The shared test support's PDF builder under this library's test names.
#include "numerel_test/pdf_builder.hpp"

namespace quirepdf::testing {

using numerel_test::PdfBuilder;

}  // namespace quirepdf::testing
