#pragma once
// A folder and a name joined with "/", for paths held as bytes and as UTF-16 units alike.
#include <string>
#include <string_view>

namespace numdesk {

// `folder` and `name` with exactly one "/" between them; either alone when the other is empty.
std::string JoinPath(std::string_view folder, std::string_view name);
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

}  // namespace numdesk
