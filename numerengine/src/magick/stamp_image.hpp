#pragma once
// Stamping a JPEG or TIFF file through ImageMagick: the image is backed up into the undo
// folder, and a script draws each stamp on its frame and writes the result to a new file beside
// the image's file (where it is, when the image is reached through a link), which becomes the
// pending save (a StampedCopy). The image itself is not changed. Copies that killed engines
// left of the same image are taken back first.
#include "magick/font_map.hpp"
#include "platform/error_chain.hpp"
#include "server/numerel.pb.h"
#include "server/pending_save.hpp"

namespace numerengine::magick {

struct ImageStamp {
  numerel::StampResponse response;  // frames, frames stamped, 0 renamed
  server::PendingSave::Image pending_save;
};

// Uses the request's file_path, stamp_specs (spec i stamps frame i) and font (given to
// ImageMagick through `fonts`). The first stamped frame's comment names the backup
// ("NumerelUndo:" and its file name). Fails with the identify failures, Error BadRequest for
// an image of several frames that would be written as JPEG (which holds one), Error Internal
// when the undo folder cannot be found, Error Corrupt when the script fails, or an I/O failure.
// A stamp that fails leaves neither its backup nor its stamped copy behind.
platform::Result<ImageStamp> stamp_image(const numerel::StampRequest& request,
                                         const FontMap& fonts);

}  // namespace numerengine::magick
