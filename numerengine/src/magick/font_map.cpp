#include "magick/font_map.hpp"

#include "platform/log.hpp"
#include "server/engine_folders.hpp"
#include "server/error_description.hpp"
#include "server/fatal_stop.hpp"
#include "server/os_string.hpp"
#include "ttc_explode/explode.hpp"
#include "ttc_explode/plain_file_name.hpp"

namespace numerengine::magick {
namespace {

constexpr const char* kTarget = "numerengine::magick::fontmap";

}  // namespace

std::filesystem::path FontMap::lookup(const std::string& name) const {
  if (const auto entry = ttf_path.find(name); entry != ttf_path.end())
    return numerlib::server::path_from_os_string(entry->second);
  if (!fonts_dir.empty()) {
    // The name comes from the request: it may only name a file in the fonts folder.
    if (auto file_name = ttc_explode::font_file_name(name)) {
      std::filesystem::path font = fonts_dir / *file_name;
      std::error_code ignored;
      if (std::filesystem::symlink_status(font, ignored).type() ==
          std::filesystem::file_type::regular)
        return font;
    }
  }
  return name;
}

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
