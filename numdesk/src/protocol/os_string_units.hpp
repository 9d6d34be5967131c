#pragma once
// Paths cross the pipe as OsString: their UTF-16 code units. The desktop holds a path as those
// units already (platform::bytes_to_utf16 maps a Linux path to them without loss).
#include <string>
#include <string_view>

#include "protocol/numerel.pb.h"

namespace numdesk {

// One element per unit, in order, without a terminating zero.
numerel::OsString ToOsString(std::u16string_view units);

// The units back: the low 16 bits of each element, unchecked.
std::u16string OsStringToWide(const numerel::OsString& text);

}  // namespace numdesk
