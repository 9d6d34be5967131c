// Frames joined as they are, judged by libtiff's tiffinfo and ImageMagick: every frame keeps its
// tags, its pixels and its compressed bytes; what the joiner does not copy is left untouched.
#include "magick/tiff_join.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine_fixtures.hpp"
#include "image_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;
using magick::TiffJoiner;

platform::File opened(const fs::path& path) {
  auto file = platform::File::open_read_only(path);
  EXPECT_TRUE(file) << path;
  return std::move(*file);
}

bool appended(TiffJoiner& joiner, const fs::path& frame) {
  auto result = joiner.append(opened(frame));
  EXPECT_TRUE(result) << result.error().text();
  return result && *result;
}

class TiffJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    // A bilevel Group 4 page, a grey LZW one with a predictor, a colour JPEG-in-TIFF one in
    // YCbCr (its tables outside the directory) and a tiled RGB one: unlike kinds, unlike sizes.
    make_image({"-size", "640x480", "xc:white", "-fill", "black", "-draw", "rectangle 40,40 600,90",
                "-density", "300", "-type", "Bilevel", "-compress", "Group4"},
               frames[0]);
    make_image({"-size", "320x200", "gradient:white-black", "-density", "200", "-type", "Grayscale",
                "-depth", "8", "-compress", "LZW", "-define", "tiff:predictor=2"},
               frames[1]);
    make_image({"-size", "400x300", "plasma:red-blue", "-seed", "7", "-density", "150", "-alpha",
                "off", "-compress", "JPEG", "-quality", "80"},
               dir / "rgb-jpeg.tif");
    ASSERT_EQ(run_tool("tiffcp", {"-c", "jpeg:90", "-p", "contig", (dir / "rgb-jpeg.tif").string(),
                                  frames[2].string()})
                  .exit_code,
              0);
    make_image({"-size", "300x260", "plasma:green-yellow", "-density", "72", "-alpha", "off",
                "-compress", "Zip"},
               dir / "strips.tif");
    ASSERT_EQ(run_tool("tiffcp", {"-t", "-w", "128", "-l", "128", (dir / "strips.tif").string(),
                                  frames[3].string()})
                  .exit_code,
              0);
  }

  TempDir dir;
  const std::vector<fs::path> frames{dir / "g4.tif", dir / "lzw.tif", dir / "jpeg.tif",
                                     dir / "tiled.tif"};
};

TEST_F(TiffJoin, FramesKeepTheirKindPixelsAndCompressedBytes) {
  const fs::path joined = dir / "joined.tif";
  TiffJoiner joiner(joined);
  EXPECT_FALSE(joiner.started());
  for (const fs::path& frame : frames) ASSERT_TRUE(appended(joiner, frame)) << frame;

  const ToolRun info = run_tool("tiffinfo", {joined.string()});
  ASSERT_EQ(info.exit_code, 0) << info.output;
  EXPECT_EQ(info.output.find("Warning"), std::string::npos) << info.output;
  EXPECT_EQ(identify_frame_count(joined), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i]);
    const int index = static_cast<int>(i);
    EXPECT_EQ(tiff_frame_kind(joined, index), tiff_frame_kind(frames[i], 0));
    EXPECT_EQ(compressed_bytes(joined, index), compressed_bytes(frames[i], 0));
    EXPECT_EQ(differing_pixels(joined.string() + "[" + std::to_string(i) + "]", frames[i].string()),
              0u);
  }
}

// tiffcp may join frames in between (and may start the file): the joiner goes on after them.
TEST_F(TiffJoin, FramesJoinedByTiffcpInBetweenAreKept) {
  const fs::path joined = dir / "joined.tif";
  TiffJoiner joiner(joined);
  ASSERT_EQ(run_tool("tiffcp", {frames[1].string(), joined.string()}).exit_code, 0);
  ASSERT_TRUE(joiner.follow_chain());
  ASSERT_TRUE(appended(joiner, frames[0]));
  ASSERT_EQ(
      run_tool("tiffcp", {"-a", frames[3].string(), frames[1].string(), joined.string()}).exit_code,
      0);
  ASSERT_TRUE(joiner.follow_chain());
  ASSERT_TRUE(appended(joiner, frames[2]));

  // (tiffcp encodes the lossless frames again, to the same pixels.)
  const std::vector<fs::path> expected{frames[1], frames[0], frames[3], frames[1], frames[2]};
  ASSERT_EQ(identify_frame_count(joined), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(
        differing_pixels(joined.string() + "[" + std::to_string(i) + "]", expected[i].string()), 0u)
        << i;
}

// A big TIFF, and a frame in the other byte order than the file's, are left to tiffcp: nothing
// of them is written.
TEST_F(TiffJoin, WhatItDoesNotCopyIsLeftUntouched) {
  const fs::path big = dir / "big.tif";
  const fs::path other_order = dir / "big-endian.tif";
  ASSERT_EQ(run_tool("tiffcp", {"-8", frames[0].string(), big.string()}).exit_code, 0);
  ASSERT_EQ(run_tool("tiffcp", {"-B", frames[0].string(), other_order.string()}).exit_code, 0);
  const fs::path joined = dir / "joined.tif";
  TiffJoiner joiner(joined);
  EXPECT_FALSE(appended(joiner, big));
  EXPECT_FALSE(joiner.started());
  EXPECT_FALSE(fs::exists(joined));
  ASSERT_TRUE(appended(joiner, frames[1]));
  const std::string before = read_file(joined);
  auto can = joiner.can_append(opened(other_order), 0);
  ASSERT_TRUE(can);
  EXPECT_FALSE(*can);
  EXPECT_FALSE(appended(joiner, other_order));
  EXPECT_EQ(read_file(joined), before);
}

// A grey frame of `width` columns and `rows` rows, a strip a row, little-endian; its strips lie
// at `strip_at(row)` within `data` bytes after the directory.
std::string grey_tiff(int width, int rows, const std::function<int(int)>& strip_at, int data) {
  const auto u16 = [](int v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  };
  const auto u32 = [&](std::uint32_t v) {
    return u16(static_cast<int>(v & 0xffff)) + u16(static_cast<int>(v >> 16));
  };
  const auto entry = [&](int tag, int type, std::uint32_t count, std::uint32_t value) {
    return u16(tag) + u16(type) + u32(count) + u32(value);
  };
  const std::uint32_t directory = 8;
  const std::uint32_t arrays = directory + 2 + 8 * 12 + 4;
  const std::uint32_t pixels = arrays + 8 * static_cast<std::uint32_t>(rows);
  std::string file = "II" + u16(42) + u32(directory) + u16(8);
  file += entry(256, 3, 1, static_cast<std::uint32_t>(width)) +
          entry(257, 3, 1, static_cast<std::uint32_t>(rows)) + entry(258, 3, 1, 8) +
          entry(259, 3, 1, 1) + entry(262, 3, 1, 1) +
          entry(273, 4, static_cast<std::uint32_t>(rows), arrays) + entry(278, 3, 1, 1) +
          entry(279, 4, static_cast<std::uint32_t>(rows),
                arrays + 4 * static_cast<std::uint32_t>(rows)) +
          u32(0);
  for (int row = 0; row < rows; ++row)
    file += u32(pixels + static_cast<std::uint32_t>(strip_at(row)));
  for (int row = 0; row < rows; ++row) file += u32(static_cast<std::uint32_t>(width));
  return file + std::string(static_cast<std::size_t>(data), '\x80');
}

// Strips that all point at the same bytes would make a small file a large copy: such a frame is
// not copied (its pixels would be read by ImageMagick, within the bounds on pixels).
TEST_F(TiffJoin, StripsThatShareTheirBytesAreNotCopied) {
  const fs::path distinct = dir / "distinct.tif";
  const fs::path shared = dir / "shared.tif";
  write_file(distinct, grey_tiff(
                           100, 50, [](int row) { return 100 * row; }, 5000));
  write_file(shared, grey_tiff(
                         100, 50, [](int) { return 0; }, 100));
  ASSERT_EQ(identify_format(distinct, "%w %h"), "100 50");
  ASSERT_EQ(identify_format(shared, "%w %h"), "100 50");
  TiffJoiner joiner(dir / "joined.tif");
  EXPECT_TRUE(appended(joiner, distinct));
  const std::uint64_t written = joiner.written();
  EXPECT_FALSE(appended(joiner, shared));
  EXPECT_EQ(joiner.written(), written);
}

}  // namespace
}  // namespace numerengine::testing
