#pragma once
// The fonts that ImageMagick is given for the standard PDF font names, as the client set them
// with "/nmv/initialize_fonts".
#include <filesystem>
#include <string>

#include <google/protobuf/map.h>

#include "server/numerel.pb.h"

namespace numerengine::magick {

struct FontMap {
  // What ImageMagick's -font option receives for the font `name`: the map's entry for it, else
  // the fonts folder's "<name>.ttf" when that is a regular file (and the name one plain file
  // name), else the name itself, which ImageMagick then resolves on its own.
  std::filesystem::path lookup(const std::string& name) const;

  // Standard font name to what ImageMagick's -font option receives, as the request gave it.
  google::protobuf::Map<std::string, numerel::OsString> ttf_path;
  // The engine's fonts folder; empty until the first "/nmv/initialize_fonts".
  std::filesystem::path fonts_dir;
};

// The handler of "/nmv/initialize_fonts": finds (creating it) the fonts folder, splits the
// request's TrueType collections into it and keeps the request's map. A fonts folder that
// cannot be found or created stops the engine, since this request has no response that could
// carry an error.
FontMap load_font_map(numerel::InitializeFontsRequest request);

}  // namespace numerengine::magick
