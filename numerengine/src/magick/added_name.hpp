#pragma once
// The names of the files that the engine makes for an image: its backup in the undo folder and
// its stamped or restored copy beside it. Each is the image's stem, a hyphen, random characters
// and the image's extension; undo reads the image's own name back out of the backup's. A file
// name holds at most NAME_MAX (255) bytes and the image's name is kept whole, so a long name
// gets fewer random characters: ten where there is room, down to one.
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

#include "cos/save.hpp"

namespace numerengine::magick {

// The longest image name that leaves room for a hyphen and one random character.
inline constexpr std::size_t kLongestImageName = NAME_MAX - 2;

// `name` (one file name) with the hyphen and the random characters added before its extension.
// A name longer than kLongestImageName still gets one random character, and the file system
// then refuses the result.
std::string added_name(std::string_view name, quirepdf::cos::RandomGenerator& rng);

}  // namespace numerengine::magick
