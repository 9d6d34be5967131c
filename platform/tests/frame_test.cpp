// Frames read from a real socket: whole, empty, over the reader's limit, the stream's end
// between frames, and frames cut short inside the length or inside the body.
#include "platform/frame.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "socket_test_support.hpp"

namespace platform {
namespace {

using testing::connected_pair;
using testing::Pair;
using testing::TempDir;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

void send(LocalStream& stream, std::string_view bytes) {
  auto written = stream.write_all(bytes);
  ASSERT_TRUE(written) << written.error().text();
}

TEST(Frame, ReadsWholeAndEmptyFramesInTurn) {
  TempDir dir;
  Pair pair = connected_pair(dir.path() / "s");
  for (std::string_view message : {"hello", "", "a\0b"}) {
    auto frame = frame_of(message);
    ASSERT_TRUE(frame);
    send(pair.client, *frame);
  }
  // The header is big-endian, whatever the machine: 5 is 00 00 00 05.
  send(pair.client, std::string("\0\0\0\x05world", 9));

  for (std::string_view expected : {"hello", "", "a\0b", "world"}) {
    auto frame = read_frame(pair.server, 5);
    ASSERT_TRUE(frame) << expected;
    EXPECT_EQ(*frame, bytes_of(expected));
  }
}

TEST(Frame, RefusesALengthOverTheLimitWithoutReadingFurther) {
  TempDir dir;
  Pair pair = connected_pair(dir.path() / "s");
  send(pair.client, std::string("\x01\x00\x00\x00next", 8));

  auto frame = read_frame(pair.server, 0x00FFFFFF);
  ASSERT_FALSE(frame);
  const auto* too_long = std::get_if<FrameTooLong>(&frame.error());
  ASSERT_NE(too_long, nullptr);
  EXPECT_EQ(too_long->length, 0x01000000u);

  // The bytes after the length are still in the stream.
  std::array<std::uint8_t, 4> rest{};
  ASSERT_TRUE(pair.server.read_exact(rest));
  EXPECT_EQ(std::vector<std::uint8_t>(rest.begin(), rest.end()), bytes_of("next"));
}

// A close between frames (after none, or after a whole one) is the end of the stream; a
// close inside the length or inside the body is a frame cut short.
TEST(Frame, TellsAnEndBetweenFramesFromOneInsideTheLengthOrTheBody) {
  struct Case {
    std::string sent;
    bool whole_first;                     // a whole frame comes first
    bool ended;                           // closed between frames
    std::optional<std::uint32_t> length;  // else: announced length that the error reports
  };
  const Case cases[] = {
      {std::string("", 0), false, true, std::nullopt},
      {std::string("\0\0\0\x01x", 5), true, true, std::nullopt},
      {std::string("\0\0", 2), false, false, std::nullopt},
      {std::string("\0\0\0\x01x\0", 6), true, false, std::nullopt},
      {std::string("\0\0\0\x03", 4), false, false, 3},
      {std::string("\0\0\0\x03"
                   "ab",
                   6),
       false, false, 3},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Pair pair = connected_pair(dir.path() / "s");
    send(pair.client, c.sent);
    { LocalStream closed = std::move(pair.client); }

    if (c.whole_first) {
      ASSERT_TRUE(read_frame(pair.server, 100)) << c.sent.size();
    }
    auto frame = read_frame(pair.server, 100);
    ASSERT_FALSE(frame) << c.sent.size();
    if (c.ended) {
      EXPECT_TRUE(std::holds_alternative<StreamEnded>(frame.error())) << c.sent.size();
      continue;
    }
    const auto* cut = std::get_if<FrameCutShort>(&frame.error());
    ASSERT_NE(cut, nullptr) << c.sent.size();
    EXPECT_EQ(cut->error.kind(), IoErrorKind::UnexpectedEof) << c.sent.size();
    EXPECT_EQ(cut->length, c.length) << c.sent.size();
  }
}

}  // namespace
}  // namespace platform
