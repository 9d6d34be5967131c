/*
 * Checks detect_header: where the "%PDF-" marker sits within the first 4096 bytes, how the version
 * after it is read into major and minor, and when it warns. A missing major counts as 1 and a
 * missing minor as 0, each part is held at 255, and only versions above 2.0 warn.
 */
#include <gtest/gtest.h>

#include "cos/parser.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;

TEST(Header, VersionsAndWarnings) {
  struct Case {
    std::string input;
    std::uint64_t offset;
    int major;
    int minor;
    bool warns;
  };
  // Warnings depend on major and minor together: 1.10 and 0.9 stay quiet, while 2.1, 3 and 17
  // warn.
  const Case cases[] = {
      {"%PDF-1.7\n%\xE2\xE3\n", 0, 1, 7, false},
      {std::string(100, 'x') + "%PDF-2.0\n", 100, 2, 0, false},
      {"%PDF-2.1\n", 0, 2, 1, true},
      {"%PDF-3\n", 0, 3, 0, true},
      {"%PDF-17\n", 0, 17, 0, true},
      {"%PDF-1.10\n", 0, 1, 10, false},
      {"%PDF-\n", 0, 1, 0, false},
      {"%PDF-.5\n", 0, 1, 5, false},
      {"%PDF-0.9", 0, 0, 9, false},
      // Versions beyond a byte are held at 255.
      {"%PDF-1.300\n", 0, 1, 255, false},
      {"%PDF-99999999999999999999.1\n", 0, 255, 1, true},
  };
  // Each case gets its own Capture, so exactly one warning or none is counted per input.
  for (const Case& c : cases) {
    Capture capture;
    SliceReader reader(c.input);
    auto header = detect_header(reader);
    ASSERT_TRUE(header.has_value()) << c.input;
    EXPECT_EQ(header->offset, c.offset) << c.input;
    EXPECT_EQ(header->major, c.major) << c.input;
    EXPECT_EQ(header->minor, c.minor) << c.input;
    EXPECT_EQ(capture.messages(Level::Warn, "quirepdf::cos").size(), c.warns ? 1u : 0u) << c.input;
  }
  // The warning text names the version exactly as it was parsed.
  Capture capture;
  SliceReader reader("%PDF-2.1");
  detect_header(reader);
  EXPECT_EQ(
      capture.messages(Level::Warn, "quirepdf::cos"),
      std::vector<std::string>{"This software was not designed to work with PDF version 2.1."});
}

TEST(Header, OnlyTheFirst4096BytesAreSearched) {
  // The five-byte marker must lie wholly within the first 4096 bytes: at offset 4096 it is missed,
  // and at 4091 it ends on byte 4095 and is found.
  const std::string late = std::string(4096, ' ') + "%PDF-1.4";
  SliceReader late_reader(late);
  EXPECT_FALSE(detect_header(late_reader).has_value());
  const std::string edge = std::string(4091, ' ') + "%PDF-1.4";
  SliceReader edge_reader(edge);
  EXPECT_EQ(detect_header(edge_reader)->offset, 4091u);
  // Empty input yields no header rather than an error.
  SliceReader empty("");
  EXPECT_FALSE(detect_header(empty).has_value());
}

}  // namespace
}  // namespace quirepdf::cos
