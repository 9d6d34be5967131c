// Splitting real collections, checked with independent tools: fontTools compares each output's
// tables with the collection's font and decodes them, fontconfig reads its PostScript name, and
// ImageMagick draws with it exactly what it draws with the original single font.
#include <filesystem>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/io_error.hpp"
#include "run_tool.hpp"
#include "temp_folder.hpp"
#include "ttc_explode/explode.hpp"

namespace ttc_explode {
namespace {

namespace fs = std::filesystem;
using testing::folder_entries;
using testing::read_file;
using testing::run_tool;
using testing::TempFolder;
using testing::ToolRun;

// System font locations; these tests need the fonts installed there.
const fs::path kLiberation = "/usr/share/fonts/truetype/liberation";
const fs::path kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Runs `font_tool.py` from the tests folder with python3, putting the subcommand and its arguments
// after the script path.
ToolRun font_tool(std::vector<std::string> arguments) {
  arguments.insert(
      arguments.begin(),
      {"/usr/bin/python3", (fs::path(TTC_EXPLODE_TESTS_DIR) / "font_tool.py").string()});
  return run_tool(arguments);
}

// A collection built by fontTools from the fonts that the JSON list describes.
fs::path build_collection(const TempFolder& folder, const std::string& name,
                          const std::string& spec) {
  const fs::path path = folder.path() / name;
  // The path is returned even if the build failed, so the later `explode` of it fails as well.
  const ToolRun run = font_tool({"build", path.string(), spec});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  return path;
}

// Reads `width` bytes at `at` as a big-endian number; for example 00 01 00 00 with width 4 gives
// 65536. `at` throws when the read passes the end.
std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < width; ++index)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + index));
  return value;
}

struct Directory {
  std::size_t start;
  std::size_t length;
};

// Each font's offset table and records, read straight from the collection's bytes.
std::vector<Directory> directories(std::string_view collection) {
  std::vector<Directory> found;
  // The TTC header keeps the font count at offset 8 and the font offsets from offset 12, 4 bytes
  // each.
  const std::uint32_t count = big_endian(collection, 8, 4);
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::size_t start = big_endian(collection, 12 + 4 * index, 4);
    // The table count sits 4 bytes into the offset table, after the sfnt version. The directory is
    // 12 bytes plus 16 per record: 16 tables give 268.
    found.push_back({start, 12 + 16 * std::size_t{big_endian(collection, start + 4, 2)}});
  }
  return found;
}

// What a single font must hold: its directory, then the collection from the directory's length
// on, so that every table keeps its offset.
std::string expected_single_font(std::string_view collection, const Directory& directory) {
  // The same size as the collection: the directory's length plus everything from that length on.
  return std::string(collection.substr(directory.start, directory.length)) +
         std::string(collection.substr(directory.length));
}

// The pixel signature of "Test" drawn with the font; the drawing must give no warning (a font
// that ImageMagick cannot read is replaced by a default one with just a warning).
std::string drawing_signature(const fs::path& font, const TempFolder& folder) {
  // The image is named after the font's stem in the given folder.
  const fs::path image = folder.path() / (font.stem().string() + "-drawn.png");
  const ToolRun drawn = run_tool({"convert", "-font", font.string(), "label:Test", image.string()});
  EXPECT_EQ(drawn.exit_status, 0) << drawn.output;
  // `run_tool` merges standard error into the output, so any warning makes it non-empty and fails
  // here.
  EXPECT_EQ(drawn.output, "") << "while drawing with " << font;
  // `identify` prints the image's pixel signature for `%#`; equal drawings give equal signatures.
  const ToolRun signature = run_tool({"identify", "-format", "%#", image.string()});
  EXPECT_EQ(signature.exit_status, 0) << signature.output;
  return signature.output;
}

std::string fontconfig_postscript_name(const fs::path& font) {
  // The format prints only the name, with no newline, so the output compares directly with a name.
  const ToolRun scan = run_tool({"fc-scan", "--format", "%{postscriptname}", font.string()});
  EXPECT_EQ(scan.exit_status, 0) << scan.output;
  return scan.output;
}

void expect_same_tables(const fs::path& collection, std::size_t index, const fs::path& single,
                        bool decompile) {
  std::vector<std::string> arguments{"same-tables", collection.string(), std::to_string(index),
                                     single.string()};
  // Also has fontTools decode the tables rather than only compare them.
  if (decompile) arguments.push_back("--decompile");
  const ToolRun run = font_tool(arguments);
  EXPECT_EQ(run.exit_status, 0) << "font " << index << " of " << collection << ": " << run.output;
}

std::vector<std::string> names_of(const std::vector<WrittenFont>& written) {
  std::vector<std::string> names;
  for (const WrittenFont& font : written) names.push_back(font.postscript_name);
  return names;
}

// Liberation Sans (19 tables) and Liberation Mono Bold (16 tables) in one collection.
class LiberationCollection : public ::testing::Test {
 protected:
  // Built once and shared by the suite's tests; `folder_` keeps it alive until
  // `TearDownTestSuite`.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempFolder>();
    collection_ =
        build_collection(*folder_, "pair.ttc",
                         fmt::format(R"([{{"font": "{}"}}, {{"font": "{}"}}])",
                                     (kLiberation / "LiberationSans-Regular.ttf").string(),
                                     (kLiberation / "LiberationMono-Bold.ttf").string()));
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static inline std::unique_ptr<TempFolder> folder_;
  static inline fs::path collection_;
  // The PostScript names, in collection order, that the outputs must take.
  static inline const std::vector<std::string> kNames{"LiberationSans", "LiberationMono-Bold"};
  static inline const std::vector<fs::path> kOriginals{kLiberation / "LiberationSans-Regular.ttf",
                                                       kLiberation / "LiberationMono-Bold.ttf"};
};

TEST_F(LiberationCollection, EachFontIsItsDirectoryFollowedByTheCollectionFromThatOffset) {
  TempFolder out;
  const std::string collection = read_file(collection_);
  const std::vector<Directory> layout = directories(collection);
  ASSERT_EQ(layout.size(), 2u);
  ASSERT_EQ(layout[1].length, 268u);  // 12 + 16 tables * 16

  auto written = explode(collection_, out.path());

  ASSERT_TRUE(written) << written.error().text();
  ASSERT_EQ(names_of(*written), kNames);
  for (std::size_t index = 0; index < 2; ++index) {
    EXPECT_EQ((*written)[index].path, out.path() / (kNames[index] + ".ttf"));
    const std::string single = read_file((*written)[index].path);
    // Each output is the directory plus the collection from the directory's length on, so its size
    // equals the collection's.
    EXPECT_EQ(single.size(), collection.size());
    EXPECT_TRUE(single == expected_single_font(collection, layout[index])) << kNames[index];
  }
  EXPECT_EQ(folder_entries(out.path()),
            (std::vector<std::string>{"LiberationMono-Bold.ttf", "LiberationSans.ttf"}));
}

TEST_F(LiberationCollection, IndependentToolsReadEachFontAsTheOriginal) {
  TempFolder out;
  auto written = explode(collection_, out.path());
  ASSERT_TRUE(written) << written.error().text();
  ASSERT_EQ(written->size(), 2u);

  std::vector<std::string> signatures;
  for (std::size_t index = 0; index < 2; ++index) {
    const fs::path& single = (*written)[index].path;
    // Table comparison with decoding.
    expect_same_tables(collection_, index, single, true);
    EXPECT_EQ(fontconfig_postscript_name(single), kNames[index]);
    signatures.push_back(drawing_signature(single, out));
    // Drawing with the split font must match drawing with the standalone original font.
    EXPECT_EQ(signatures.back(), drawing_signature(kOriginals[index], out)) << kNames[index];
  }
  // The two fonts must draw differently; otherwise both could be the default font that ImageMagick
  // falls back to.
  EXPECT_NE(signatures[0], signatures[1]);
}

// Whatever was there before (a longer file, a link to a file elsewhere), the result is exactly
// the new font, the link's target is untouched and no temporary file is left.
TEST_F(LiberationCollection, OlderFilesAndLinksOfTheSameNameAreReplacedWhole) {
  TempFolder out;
  const std::string collection = read_file(collection_);
  const std::vector<Directory> layout = directories(collection);
  // The old file is 4096 bytes longer than any output, so an exact match below shows its tail is
  // gone.
  out.write("LiberationSans.ttf", collection + std::string(4096, 'x'));
  const fs::path elsewhere = folder_->write("elsewhere.txt", "not a font");
  // A symbolic link at the second font's target name, pointing at a file outside the output
  // folder.
  fs::create_symlink(elsewhere, out.path() / "LiberationMono-Bold.ttf");

  auto written = explode(collection_, out.path());

  ASSERT_TRUE(written) << written.error().text();
  EXPECT_TRUE(read_file(out.path() / "LiberationSans.ttf") ==
              expected_single_font(collection, layout[0]));
  EXPECT_FALSE(fs::is_symlink(out.path() / "LiberationMono-Bold.ttf"));
  EXPECT_TRUE(read_file(out.path() / "LiberationMono-Bold.ttf") ==
              expected_single_font(collection, layout[1]));
  // The link's target is unchanged, so the link was replaced and not written through.
  EXPECT_EQ(read_file(elsewhere), "not a font");
  EXPECT_EQ(folder_entries(out.path()),
            (std::vector<std::string>{"LiberationMono-Bold.ttf", "LiberationSans.ttf"}));
}

// PostScript names stored only as UTF-16 (Windows and Unicode platforms) give the names that
// fontTools decodes from the same records.
TEST(RealCollection, Utf16OnlyNamesAreDecodedAsUtf16) {
  TempFolder folder;
  // Each font's PostScript name exists only in a UTF-16 record: platform 3 with encoding 1, or
  // platform 0 with encoding 3.
  const fs::path collection = build_collection(
      folder, "utf16.ttc",
      fmt::format(R"([{{"font": "{}", "postscript_names": [[3, 1, 1033, "Zeta-Ωmega"]]}},
                      {{"font": "{}", "postscript_names": [[0, 3, 0, "Uni-Serif"]]}}])",
                  (kLiberation / "LiberationSans-Regular.ttf").string(),
                  (kLiberation / "LiberationSerif-Bold.ttf").string()));

  auto written = explode(collection, folder.path() / "out");

  ASSERT_TRUE(written) << written.error().text();
  ASSERT_EQ(written->size(), 2u);
  for (std::size_t index = 0; index < 2; ++index) {
    // fontTools' decoding of the same record is the name the output must have.
    const ToolRun name = font_tool({"postscript-name", collection.string(), std::to_string(index)});
    EXPECT_EQ((*written)[index].postscript_name, name.output);
    EXPECT_EQ((*written)[index].path, folder.path() / "out" / (name.output + ".ttf"));
    expect_same_tables(collection, index, (*written)[index].path, false);
  }
  EXPECT_EQ(names_of(*written), (std::vector<std::string>{"Zeta-\u03A9mega", "Uni-Serif"}));
}

TEST(RealCollection, AFontWithoutNameTableFailsTheWholeCollectionBeforeAnyWrite) {
  TempFolder folder;
  const fs::path collection = build_collection(
      folder, "nameless.ttc",
      fmt::format(R"([{{"font": "{}"}}, {{"font": "{}", "drop_name_table": true}}])",
                  (kLiberation / "LiberationSans-Regular.ttf").string(),
                  (kLiberation / "LiberationSerif-Regular.ttf").string()));

  auto written = explode(collection, folder.path() / "out");

  ASSERT_FALSE(written);
  const auto* error = written.error().find<platform::IoError>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind(), platform::IoErrorKind::InvalidData);
  EXPECT_EQ(error->text(), "Font did not have a name table.");
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
}

// Debian's WenQuanYi Zen Hei: three TrueType fonts in a 16 MB collection.
TEST(RealCollection, ZenHeiSplitsIntoFontsThatToolsRead) {
  // The test needs the Zen Hei package; the message names the script that installs it.
  ASSERT_TRUE(fs::exists(kZenHei)) << "install fonts-wqy-zenhei (scripts/install-deps.sh)";
  TempFolder out;

  auto written = explode(kZenHei, out.path());

  ASSERT_TRUE(written) << written.error().text();
  const std::vector<std::string> names{"WenQuanYiZenHei", "WenQuanYiZenHeiMono",
                                       "WenQuanYiZenHeiSharp"};
  ASSERT_EQ(names_of(*written), names);
  for (std::size_t index = 0; index < names.size(); ++index) {
    const fs::path& single = (*written)[index].path;
    // Each output is as large as the whole collection.
    EXPECT_EQ(fs::file_size(single), fs::file_size(kZenHei));
    expect_same_tables(kZenHei, index, single, false);
    EXPECT_EQ(fontconfig_postscript_name(single), names[index]);
    // `drawing_signature` also requires the drawing to give no warning.
    EXPECT_FALSE(drawing_signature(single, out).empty());
  }
}

}  // namespace
}  // namespace ttc_explode
