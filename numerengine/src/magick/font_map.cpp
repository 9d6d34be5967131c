#include "magick/font_map.hpp"

#include "platform/log.hpp"
#include "server/engine_folders.hpp"
#include "server/error_description.hpp"
#include "server/fatal_stop.hpp"
#include "server/os_string.hpp"
#include "ttc_explode/explode.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick::fontmap";

}  // namespace

FontMap load_font_map(numerel::InitializeFontsRequest request) {
  auto fonts_dir = server::find_fonts_dir();
  if (!fonts_dir)
    server::stop_engine(server::describe_error(
        std::move(fonts_dir.error()).context("failed to find or create the fonts folder")));
  for (const numerel::OsString& collection : request.ttc_path()) {
    const std::filesystem::path path = numerlib::server::path_from_os_string(collection);
    // The single-font files are found again by their names; the list is not kept.
    if (auto split = ttc_explode::explode(path, *fonts_dir); !split)
      LOG_ERROR(kTarget, "Failed to explode {}", path.string());
  }
  return FontMap{std::move(*request.mutable_ttf_path()), std::move(*fonts_dir)};
}

}  // namespace numerengine::magick
