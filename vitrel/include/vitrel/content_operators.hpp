#pragma once
// What each content-stream operator does, in the words of the published operator summary,
// and which operators open or close a nested section of a content stream.
#include <string_view>

namespace Cos {

// The operator's description; empty for a name that is no content-stream operator.
std::string_view DescribeOperator(std::string_view op);
// q, BT, BX, BDC and BMC: what follows them is written one step further in.
bool IsOpeningOperator(std::string_view op);
// Q, ET, EX and EMC.
bool IsClosingOperator(std::string_view op);

}  // namespace Cos
