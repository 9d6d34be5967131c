#pragma once
// The engine's own files (a stamped image waiting for its save, a stamp's script) are removed
// again unless released, as every file the program makes.
#include "platform/owned_file.hpp"

namespace numerengine::magick {

using platform::OwnedFile;

}  // namespace numerengine::magick
