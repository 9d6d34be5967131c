#include "image_fixtures.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "server/os_string.hpp"

namespace numerengine::testing {

numerel::StampSpec stamp_spec(const std::string& text, numerel::Location location, float size,
                              float distance, bool dodge) {
  numerel::StampSpec spec;
  spec.set_text(text);
  spec.set_location(location);
  spec.set_font_size_in_points(size);
  spec.set_distance_in_points(distance);
  spec.set_dodge(dodge);
  return spec;
}

numerel::StampRequest stamp_request(const std::filesystem::path& image, const std::string& font,
                                    const std::vector<numerel::StampSpec>& specs) {
  numerel::StampRequest request;
  *request.mutable_file_path() = numerlib::server::os_string_from_path(image);
  request.set_font(font);
  for (const numerel::StampSpec& spec : specs) *request.add_stamp_specs() = spec;
  return request;
}

std::string identify_format(const std::filesystem::path& image, const std::string& format) {
  const ToolRun run = run_tool("identify", {"-format", format, image.string()});
  EXPECT_EQ(run.exit_code, 0) << "identify " << image;
  return run.exit_code == 0 ? run.output : std::string();
}

std::optional<unsigned long> differing_pixels(const std::string& a, const std::string& b) {
  // compare prints its count on standard error, which run_tool does not keep: convert counts
  // the pixels where any channel of the difference is not 0.
  const ToolRun run = run_tool(
      "convert", {a, b, "-compose", "difference", "-composite", "-separate", "-evaluate-sequence",
                  "max", "-threshold", "0", "-format", "%[fx:round(w*h*mean)]", "info:"});
  if (run.exit_code != 0) return std::nullopt;
  return std::stoul(run.output);
}

bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  return run_tool("cmp", {"-s", a.string(), b.string()}).exit_code == 0;
}

std::map<std::string, std::optional<std::string>> image_engine_environment(
    const std::filesystem::path& dir) {
  return {{"XDG_DATA_HOME", (dir / "data").string()},
          {"TMPDIR", (dir / "tmp").string()},
          {"MAGICK_HOME", std::nullopt},
          {"NUMERENGINE_LOG", "warn"}};
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned permission_bits(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

ImageWorld::ImageWorld()
    : data_home_("XDG_DATA_HOME", data.path().string()),
      tmpdir_("TMPDIR", temp_folder().string()),
      magick_home_("MAGICK_HOME", std::nullopt) {
  std::filesystem::create_directory(temp_folder());
}

std::filesystem::path ImageWorld::undo_dir() const {
  return data.path() / "TallowmereSoftware/Numerel/undo";
}

std::filesystem::path ImageWorld::fonts_dir() const {
  return data.path() / "TallowmereSoftware/Numerel/fonts";
}

}  // namespace numerengine::testing
