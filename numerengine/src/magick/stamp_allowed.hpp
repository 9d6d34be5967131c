#pragma once
// What refuses an image's stamp before any of its work is done.
#include "magick/image_place.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::magick {

// Refuses a file that its owner made read-only, with the code and the words of a read-only
// PDF's refused save, and a name too long to leave room for what the engine adds to it for the
// backup and the stamped copy (Error BadRequest).
platform::Result<void> check_stamp_allowed(const ImagePlace& place);

}  // namespace numerengine::magick
