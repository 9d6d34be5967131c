// A TIFF file's directories read as data, judged by libtiff's tiffinfo: in either byte order and
// as a big TIFF, each directory where tiffinfo finds it, with its tiles, Group 3 options and
// extra samples, whatever its texts say; a chain that loops or leaves the file is refused.
#include "magick/tiff_frames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "engine_fixtures.hpp"
#include "image_fixtures.hpp"
#include "server/error_translation.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;
using magick::TiffDirectory;

platform::Result<std::vector<TiffDirectory>> directories_of(const fs::path& path) {
  auto file = platform::File::open_read_only(path);
  EXPECT_TRUE(file) << path;
  return magick::read_tiff_directories(*file);
}

// What tiffinfo says of each directory, in the form the reader's findings are written below.
std::string tiffinfo_view(const fs::path& path) {
  const ToolRun run = run_tool("tiffinfo", {path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::istringstream lines(run.output);
  std::string view;
  const std::regex directory("^TIFF Directory at offset 0x[0-9a-f]+ \\(([0-9]+)\\)");
  const std::regex tiles("Tile Width: ([0-9]+) Tile Length: ([0-9]+)");
  const std::regex group3("Group 3 Options:.*\\(([0-9]+) = ");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, directory)) view += "\nat " + match[1].str();
    if (std::regex_search(line, match, tiles))
      view += " tiles " + match[1].str() + "x" + match[2].str();
    if (std::regex_search(line, match, group3)) view += " g3 " + match[1].str();
    if (line.starts_with("  Extra Samples:")) view += " extra";
  }
  return view;
}

std::string reader_view(const std::vector<TiffDirectory>& directories) {
  std::string view;
  for (const TiffDirectory& d : directories) {
    view += "\nat " + std::to_string(d.offset);
    if (d.tiles.width != 0) view += fmt::format(" tiles {}x{}", d.tiles.width, d.tiles.length);
    if (d.group3_options != 0) view += " g3 " + std::to_string(d.group3_options);
    if (d.extra_samples) view += " extra";
  }
  return view;
}

numerel::ErrorCode code_of(platform::ErrorChain error) {
  return numerlib::server::from_error_chain(std::move(error)).code();
}

TEST(TiffDirectories, EveryDirectoryAsTiffinfoFindsIt) {
  TempDir dir;
  // A Group 3 2-D page, a tiled RGB page whose description claims extra samples, an RGB page
  // with alpha: joined in each byte order and as a big TIFF.
  make_image({"-size", "300x200", "xc:white", "-monochrome", "-compress", "Group4"},
             dir / "g4.tif");
  ASSERT_EQ(run_tool("tiffcp", {"-c", "g3:2d:fill", (dir / "g4.tif").string(),
                                (dir / "g3.tif").string()})
                .exit_code,
            0);
  make_image({"-size", "300x200", "plasma:red-blue", "-alpha", "off", "-set", "comment",
              "Extra Samples: none", "-compress", "LZW"},
             dir / "strips.tif");
  make_image({"-size", "300x200", "plasma:red-blue", "-alpha", "opaque", "-compress", "LZW"},
             dir / "rgba.tif");
  for (const char* layout : {"-L", "-B", "-8"}) {
    SCOPED_TRACE(layout);
    // One run each: tiffcp would write every frame as its first input is, in strips or tiles.
    const fs::path copy = dir / fmt::format("copy{}.tif", layout);
    ASSERT_EQ(run_tool("tiffcp", {layout, (dir / "g3.tif").string(), copy.string()}).exit_code, 0);
    ASSERT_EQ(run_tool("tiffcp", {"-a", "-t", "-w", "128", "-l", "64",
                                  (dir / "strips.tif").string(), copy.string()})
                  .exit_code,
              0);
    ASSERT_EQ(run_tool("tiffcp", {"-a", (dir / "rgba.tif").string(), copy.string()}).exit_code,
              0);
    const std::string expected = tiffinfo_view(copy);
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3) << expected;
    ASSERT_NE(expected.find(" g3 5"), std::string::npos) << expected;
    ASSERT_NE(expected.find(" tiles 128x64\n"), std::string::npos) << expected;
    auto read = directories_of(copy);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(reader_view(*read), expected);
  }
}

// Directories that a file cannot hold: each is refused as a damaged file, not followed.
TEST(TiffDirectories, AChainThatLoopsOrLeavesTheFileIsRefused) {
  TempDir dir;
  const fs::path two = dir / "two.tif";
  make_image({"-size", "40x30", "xc:white", "-size", "40x30", "xc:black", "-compress", "None"},
             two);
  auto read = directories_of(two);
  ASSERT_TRUE(read) << read.error().text();
  ASSERT_EQ(read->size(), 2u);
  const std::string bytes = read_file(two);
  ASSERT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
  const auto u32 = [](std::uint64_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  // Where the second directory names the next one: after its count and entries.
  const std::uint64_t second = (*read)[1].offset;
  const auto entries = static_cast<unsigned char>(bytes[second]) |
                       static_cast<unsigned char>(bytes[second + 1]) << 8;
  const std::uint64_t next_field = second + 2 + 12u * entries;
  const struct {
    const char* name;
    std::string file;
    numerel::ErrorCode code;
  } cases[] = {
      {"the second names the first", bytes.substr(0, next_field) + u32((*read)[0].offset) +
                                         bytes.substr(next_field + 4),
       numerel::Corrupt},
      {"the second names itself",
       bytes.substr(0, next_field) + u32(second) + bytes.substr(next_field + 4), numerel::Corrupt},
      {"the second names one beyond the end",
       bytes.substr(0, next_field) + u32(bytes.size() + 64) + bytes.substr(next_field + 4),
       numerel::Corrupt},
      {"the file ends within the first", bytes.substr(0, (*read)[0].offset + 20),
       numerel::Corrupt},
      {"no TIFF header", "GIF89a" + bytes.substr(6), numerel::UnknownFileFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "hostile.tif";
    write_file(path, c.file);
    auto refused = directories_of(path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(code_of(std::move(refused.error())), c.code);
  }
}

}  // namespace
}  // namespace numerengine::testing
