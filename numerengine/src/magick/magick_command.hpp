#pragma once
// The ImageMagick programs the engine runs: ImageMagick 7's single program "magick" in the
// folder that MAGICK_HOME names, when it is there, else ImageMagick 6's separate programs on
// the search path.
#include <optional>

#include "platform/child_process.hpp"

namespace numerengine::magick {

// "$MAGICK_HOME/magick" when MAGICK_HOME is set and that file exists; otherwise nothing, and
// callers use the search path.
std::optional<platform::ChildCommand> magick_command();

// "magick identify", else "identify": describes images.
platform::ChildCommand identify_command();

}  // namespace numerengine::magick
