/*
 * Builds stamp requests and judges the images the engine writes by running ImageMagick, libtiff
 * and cmp through run_tool and reading what they print. ImageWorld points XDG_DATA_HOME, TMPDIR
 * and MAGICK_HOME at fresh folders through its ScopedEnv members for as long as it lives, and its
 * undo and font folders lie under that data folder.
 */
#include "image_fixtures.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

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

// The difference image is split into channels, -evaluate-sequence max merges them, and -threshold
// 0 makes each pixel 0 or full, so mean is the share that differ: 30 of 300x200 gives
// round(60000*0.0005)=30.
std::optional<unsigned long> differing_pixels(const std::string& a, const std::string& b) {
  // compare prints its count on standard error, which run_tool does not keep: convert counts
  // the pixels where any channel of the difference is not 0.
  const ToolRun run = run_tool(
      "convert", {a, b, "-compose", "difference", "-composite", "-separate", "-evaluate-sequence",
                  "max", "-threshold", "0", "-format", "%[fx:round(w*h*mean)]", "info:"});
  if (run.exit_code != 0) return std::nullopt;
  return std::stoul(run.output);
}

// tiffinfo's -0 followed by the index reads that directory only; each line is kept once for every
// listed name it contains.
std::string tiff_frame_kind(const std::filesystem::path& tiff, int index) {
  const ToolRun run = run_tool("tiffinfo", {"-0" + std::to_string(index), tiff.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::istringstream lines(run.output);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    for (const char* name :
         {"Image Width", "Resolution", "Bits/Sample", "Compression Scheme", "Photometric",
          "Samples/Pixel", "Tile Width", "Rows/Strip", "Predictor", "YCbCr Subsampling"})
      if (line.find(name) != std::string::npos) kept += line + "\n";
  return kept;
}

std::string compressed_bytes(const std::filesystem::path& tiff, int index) {
  // With -s, tiffinfo lists each strip or tile as "n: [offset, count]", and the regex takes both
  // numbers to cut those bytes out of the file.
  const ToolRun run = run_tool("tiffinfo", {"-s", "-0" + std::to_string(index), tiff.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string file = read_file(tiff);
  const std::regex block(R"(\s+\d+: \[\s*(\d+),\s*(\d+)\])");
  std::string bytes;
  for (std::sregex_iterator it(run.output.begin(), run.output.end(), block), end; it != end; ++it)
    bytes += file.substr(std::stoul((*it)[1]), std::stoul((*it)[2]));
  EXPECT_FALSE(bytes.empty()) << run.output;
  return bytes;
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
  // The error_code overload turns a missing folder into an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified, and sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

unsigned permission_bits(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100644 gives
  // 0644, and a failed stat leaves the zeroed 0.
  return info.st_mode & 07777;
}

// data and temp are declared before the ScopedEnv members, so their paths exist when these
// initialisers read them.
ImageWorld::ImageWorld()
    : data_home_("XDG_DATA_HOME", data.path().string()),
      tmpdir_("TMPDIR", temp_folder().string()),
      magick_home_("MAGICK_HOME", std::nullopt) {
  // The folder is made inside temp, and only after TMPDIR already names it.
  std::filesystem::create_directory(temp_folder());
}

std::filesystem::path ImageWorld::undo_dir() const {
  return data.path() / "TallowmereSoftware/Numerel/undo";
}

std::filesystem::path ImageWorld::fonts_dir() const {
  return data.path() / "TallowmereSoftware/Numerel/fonts";
}

}  // namespace numerengine::testing
