// Long and large scans through the engine's socket: a file of thousands of pages stamps and
// undoes with no ImageMagick run that grows with its pages, a page of 600 ppi legal size stamps
// without ImageMagick's pixel cache reaching the disk, and a small file that claims pages beyond
// the bounds is refused, naming its pages and size, before any work.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "image_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;

// The bytes that a folder's files hold, whatever comes and goes while it is counted.
std::uintmax_t bytes_in(const fs::path& folder) {
  std::uintmax_t total = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code size_error;
    if (it->is_regular_file(size_error)) {
      const std::uintmax_t size = it->file_size(size_error);
      if (!size_error) total += size;
    }
  }
  return total;
}

// The largest size that the engine's working folder reaches while it lives.
class WorkFolderWatch {
 public:
  explicit WorkFolderWatch(fs::path folder)
      : folder_(std::move(folder)), thread_([this] {
          while (!stop_) {
            largest_ = std::max(largest_.load(), bytes_in(folder_));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~WorkFolderWatch() { stop(); }
  std::uintmax_t largest() {
    stop();
    return largest_;
  }

 private:
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  fs::path folder_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uintmax_t> largest_{0};
  std::thread thread_;
};

// A bilevel Group 4 TIFF of `pages` pages of `width` x `height` pixels at `ppi`, each with a
// black bar across its top (Pillow writes it: a small file, whatever the pages' size).
void make_bilevel_tiff(const fs::path& path, int pages, int width, int height, int ppi) {
  const ToolRun made =
      run_tool("/usr/bin/python3",
               {"-c",
                "import sys\nfrom PIL import Image, ImageDraw\n"
                "n, w, h, ppi = (int(v) for v in sys.argv[2:6])\n"
                "page = Image.new('1', (w, h), 1)\n"
                "ImageDraw.Draw(page).rectangle((w // 10, h // 10, w - w // 10, h // 5), fill=0)\n"
                "page.save(sys.argv[1], save_all=True, append_images=[page] * (n - 1),\n"
                "          compression='group4', dpi=(ppi, ppi))\n",
                path.string(), std::to_string(pages), std::to_string(width), std::to_string(height),
                std::to_string(ppi)});
  ASSERT_EQ(made.exit_code, 0) << made.output;
}

class ImageBatches : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "tmp");
    std::map<std::string, std::optional<std::string>> environment =
        image_engine_environment(dir.path());
    // Each ImageMagick run does a batch's work, never the whole file's.
    environment["NUMERENGINE_MAGICK_SECONDS"] = "300";
    engine.emplace(dir.path(), std::move(environment));
    ASSERT_TRUE(engine->connected());
  }

  numerel::ResponseWrapper stamp(const fs::path& image, int pages, float points, float distance) {
    return engine->send("/nmv/stamp", [&](numerel::RequestWrapper& r) {
      std::vector<numerel::StampSpec> specs;
      for (int i = 1; i <= pages; ++i)
        specs.push_back(
            stamp_spec(fmt::format("ABC{:06}", i), numerel::BottomCenter, points, distance));
      *r.mutable_stamp() = stamp_request(image, "Liberation-Sans", specs);
    });
  }

  fs::path work_folder() const { return dir / "data/TallowmereSoftware/Numerel/work"; }

  TempDir dir;
  TempDir docs;
  std::optional<EngineSession> engine;
};

// Today's scans run to thousands of pages. Each is stamped (and only the first carries the
// backup's name), every frame keeps its kind and its pixels away from the stamp, and undo gives
// back the original bytes.
TEST_F(ImageBatches, TwoThousandSmallPagesStampAndUndo) {
  constexpr int kPages = 2000;
  const fs::path image = docs / "long.tif";
  make_bilevel_tiff(image, kPages, 200, 150, 100);
  const fs::path original = dir / "original.tif";
  fs::copy_file(image, original);

  const numerel::ResponseWrapper stamped = stamp(image, kPages, 12, 18);
  ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
  EXPECT_EQ(stamped.stamp().page_count(), static_cast<unsigned>(kPages));
  EXPECT_EQ(stamped.stamp().page_stamped_count(), static_cast<unsigned>(kPages));
  ASSERT_TRUE(engine->save().has_save());

  const ToolRun info = run_tool("tiffinfo", {image.string()});
  ASSERT_EQ(info.exit_code, 0);
  std::size_t directories = 0;
  for (std::size_t at = 0;
       (at = info.output.find("Compression Scheme: CCITT Group 4", at)) != std::string::npos; ++at)
    ++directories;
  EXPECT_EQ(directories, static_cast<std::size_t>(kPages));
  EXPECT_TRUE(identify_format(image.string() + "[0]", "%c").starts_with("NumerelUndo:long-"));
  EXPECT_EQ(identify_format(image.string() + "[1999]", "%c"), "");

  // 12 points at 100 ppi are 16.7 pixels, 18 points 25 pixels.
  const ToolRun frames = run_tool("/usr/bin/python3", {NUMEREL_STAMPED_FRAMES, original.string(),
                                                       image.string(), "25", "16.7"});
  ASSERT_EQ(frames.exit_code, 0) << frames.output.substr(0, 2000);
  std::istringstream lines(frames.output);
  int read = 0;
  for (std::string line; std::getline(lines, line); ++read) {
    std::istringstream fields(line);
    std::string original_mode, mode;
    unsigned width = 0, height = 0, dark = 0, largest = 0;
    ASSERT_TRUE(fields >> original_mode >> mode >> width >> height >> dark >> largest) << line;
    EXPECT_EQ(mode, "1") << "frame " << read;
    EXPECT_GT(dark, 20u) << "frame " << read;
    EXPECT_EQ(largest, 0u) << "frame " << read;
  }
  EXPECT_EQ(read, kPages);

  const numerel::ResponseWrapper undone = engine->undo(image);
  EXPECT_TRUE(undone.has_undo()) << undone.DebugString();
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_TRUE(folder_entries(work_folder()).empty());
}

// Pages that no stamp falls on are copied as they are: JPEG-in-TIFF pages keep their compressed
// bytes (encoded again they would lose detail), and the stamped page keeps its kind.
TEST_F(ImageBatches, PagesWithoutAStampKeepTheirCompressedBytes) {
  const fs::path page = dir / "page.tif";
  // Over 2 million pixels: each page is a batch of its own.
  make_image({"-size", "1800x1200", "-seed", "5", "plasma:tan-navy", "-depth", "8", "-density",
              "150", "-alpha", "off", "-compress", "None"},
             page);
  const fs::path image = docs / "colour.tif";
  ASSERT_EQ(run_tool("tiffcp", {"-c", "jpeg:85", "-r", "64", page.string(), page.string(),
                                page.string(), image.string()})
                .exit_code,
            0);
  const fs::path original = dir / "original.tif";
  fs::copy_file(image, original);

  const numerel::ResponseWrapper stamped = stamp(image, 1, 24, 18);
  ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
  EXPECT_EQ(stamped.stamp().page_count(), 3u);
  EXPECT_EQ(stamped.stamp().page_stamped_count(), 1u);
  ASSERT_TRUE(engine->save().has_save());

  ASSERT_EQ(identify_frame_count(image), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tiff_frame_kind(image, i), tiff_frame_kind(original, i));
  EXPECT_GT(differing_pixels(image.string() + "[0]", original.string() + "[0]"), 0u);
  for (int i = 1; i < 3; ++i)
    EXPECT_TRUE(compressed_bytes(image, i) == compressed_bytes(original, i)) << "frame " << i;

  const numerel::ResponseWrapper undone = engine->undo(image);
  EXPECT_TRUE(undone.has_undo()) << undone.DebugString();
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_TRUE(folder_entries(work_folder()).empty());
}

// 300 grey pages of a million pixels whose directories all point at the same megabyte: pages
// without a stamp are copied as they are, but not the same bytes again and again (300 MB from
// a 1 MB file). The file is refused as damaged, and leaves nothing behind.
TEST_F(ImageBatches, PagesThatShareTheirBytesAreNotCopiedOverAndOver) {
  const fs::path image = docs / "shared.tif";
  const ToolRun made = run_tool(
      "/usr/bin/python3",
      {"-c",
       "import struct, sys\n"
       "pages, side = 300, 1000\n"
       "data = 8\n"
       "first = data + side * side\n"
       "out = bytearray(b'II*\\0' + struct.pack('<I', first)) + bytes([0x80]) * (side * side)\n"
       "for page in range(pages):\n"
       "    at = first + page * 102\n"
       "    nxt = at + 102 if page + 1 < pages else 0\n"
       "    tags = [(256, 3, side), (257, 3, side), (258, 3, 8), (259, 3, 1), (262, 3, 1),\n"
       "            (273, 4, data), (278, 3, side), (279, 4, side * side)]\n"
       "    out += struct.pack('<H', len(tags))\n"
       "    for tag, kind, value in tags:\n"
       "        out += struct.pack('<HHII', tag, kind, 1, value)\n"
       "    out += struct.pack('<I', nxt)\n"
       "open(sys.argv[1], 'wb').write(out)\n",
       image.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  ASSERT_EQ(identify_frame_count(image), 300u);
  const fs::path original = dir / "original.tif";
  fs::copy_file(image, original);

  const numerel::ResponseWrapper stamped = stamp(image, 1, 12, 18);
  ASSERT_TRUE(stamped.has_error()) << stamped.DebugString();
  EXPECT_EQ(stamped.error().error_code(), numerel::Corrupt);
  EXPECT_NE(stamped.DebugString().find("share their data"), std::string::npos)
      << stamped.DebugString();
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_TRUE(folder_entries(dir / "data/TallowmereSoftware/Numerel/undo").empty());
  EXPECT_TRUE(folder_entries(work_folder()).empty());
}

// A 600 ppi legal page holds 43 million pixels, 343 MB in ImageMagick's cache: it stays in
// memory, and the working folder holds no more than the file's frames.
TEST_F(ImageBatches, LegalPagesAt600PpiStampWithoutThePixelCacheOnDisk) {
  const fs::path image = docs / "fine.tif";
  make_bilevel_tiff(image, 2, 5100, 8400, 600);
  std::uintmax_t largest = 0;
  {
    WorkFolderWatch watch(work_folder());
    const numerel::ResponseWrapper stamped = stamp(image, 2, 12, 18);
    ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
    largest = watch.largest();
  }
  EXPECT_LT(largest, 16u << 20);
  ASSERT_TRUE(engine->save().has_save());
  EXPECT_EQ(identify_format(image, "%w %h %z %C\n"), "5100 8400 1 Group4\n5100 8400 1 Group4\n");
  EXPECT_TRUE(folder_entries(work_folder()).empty());
}

// Grey JPEG pages up to the page bound (a 600 ppi tabloid scan; a square one of about the same
// pixels) stamp as RGB pages of their size and grey TIFF pages do, within ImageMagick's memory and
// disk limits: a grey JPEG is read as a palette image, whose pixel cache would otherwise go to
// disk twice. Pillow judges the result: one grey channel, the page's size, the stamp's ink near
// its bottom edge.
TEST_F(ImageBatches, GreyJpegPagesUpToTheBoundStampLikeRgbOnes) {
  const struct {
    int width, height;
    const char* extension;
  } pages[] = {{6600, 10200, "jpg"}, {8000, 8000, "jpg"}, {6600, 10200, "tif"}};
  for (const auto& [width, height, extension] : pages) {
    SCOPED_TRACE(fmt::format("{} x {} {}", width, height, extension));
    const fs::path image = docs / fmt::format("grey-{}.{}", width, extension);
    const ToolRun made = run_tool(
        "/usr/bin/python3",
        {"-c",
         "import sys\nfrom PIL import Image\n"
         "page = Image.new('L', (int(sys.argv[2]), int(sys.argv[3])), 255)\n"
         "if sys.argv[1].endswith('.tif'):\n"
         "    page.save(sys.argv[1], compression='tiff_lzw', dpi=(600, 600))\n"
         "else:\n"
         "    page.save(sys.argv[1], quality=90, dpi=(600, 600))\n",
         image.string(), std::to_string(width), std::to_string(height)});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    std::uintmax_t largest = 0;
    {
      WorkFolderWatch watch(work_folder());
      const numerel::ResponseWrapper stamped = stamp(image, 1, 12, 18);
      ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
      largest = watch.largest();
    }
    EXPECT_LT(largest, std::uintmax_t{1} << 30);
    ASSERT_TRUE(engine->save().has_save());
    const ToolRun judged = run_tool(
        "/usr/bin/python3",
        {"-c",
         "import sys\nfrom PIL import Image\nImage.MAX_IMAGE_PIXELS = None\n"
         "page = Image.open(sys.argv[1])\nw, h = page.size\n"
         "bottom = page.crop((0, h - h // 10, w, h)).point(lambda v: 255 if v < 128 else 0)\n"
         "print(page.mode, w, h, bottom.getbbox() is not None)\n",
         image.string()});
    ASSERT_EQ(judged.exit_code, 0) << judged.output;
    EXPECT_EQ(judged.output, fmt::format("L {} {} True\n", width, height));
    EXPECT_TRUE(folder_entries(work_folder()).empty());
  }
}

// 16 pages of 10,000 x 10,000 pixels in 100 KB: ImageMagick would have written gigabytes of pixel
// cache for them. The file is refused with its pages and size before any work, and leaves
// nothing behind.
TEST_F(ImageBatches, OutsizedPagesAreRefusedBeforeAnyWork) {
  const fs::path image = docs / "crafted.tif";
  make_bilevel_tiff(image, 16, 10000, 10000, 300);
  ASSERT_LT(fs::file_size(image), 200'000u);
  numerel::ResponseWrapper refused;
  std::uintmax_t largest = 0;
  {
    WorkFolderWatch watch(work_folder());
    refused = stamp(image, 16, 12, 18);
    largest = watch.largest();
  }
  ASSERT_TRUE(refused.has_error()) << refused.DebugString();
  EXPECT_EQ(refused.error().error_code(), numerel::BadRequest);
  const std::string text = refused.DebugString();
  EXPECT_TRUE(std::regex_search(text, std::regex("crafted.tif \\(16 pages, 0\\.[0-9] MB\\)")))
      << text;
  EXPECT_NE(text.find("10000 x 10000 pixels"), std::string::npos) << text;
  EXPECT_LT(largest, 1u << 20);
  EXPECT_EQ(folder_entries(docs.path()), std::vector<std::string>{"crafted.tif"});
  EXPECT_TRUE(folder_entries(dir / "data/TallowmereSoftware/Numerel/undo").empty());
  EXPECT_TRUE(folder_entries(work_folder()).empty());
}

}  // namespace
}  // namespace numerengine::testing
