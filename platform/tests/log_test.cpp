/*
 * Tests the logging front end: parsing a level name, building a message's text only for enabled
 * levels, and how bytes that are not UTF-8 appear in a captured line.
 */
#include "platform/log.hpp"

#include <gtest/gtest.h>

namespace platform::log {
namespace {

TEST(Log, LevelFromTextIgnoresCaseAndDefaultsToTrace) {
  EXPECT_EQ(level_from_text("ERROR"), Level::Error);
  EXPECT_EQ(level_from_text("Warn"), Level::Warn);
  EXPECT_EQ(level_from_text("info"), Level::Info);
  EXPECT_EQ(level_from_text("dEbUg"), Level::Debug);
  EXPECT_EQ(level_from_text("trace"), Level::Trace);
  // Any word it does not know, the empty text included, gives Trace.
  EXPECT_EQ(level_from_text("verbose"), Level::Trace);
  EXPECT_EQ(level_from_text(""), Level::Trace);
}

TEST(Log, TextIsBuiltOnlyWhenTheLevelIsEnabled) {
  Capture capture(Level::Warn);
  int formatted = 0;
  auto count = [&] { return ++formatted; };
  // The capture is at Warn, so this Trace line is off and count() in its arguments never runs; the
  // Warn line then formats "value 1", and formatted ends at 1, not 2.
  LOG_TRACE("numerel::test", "{}", count());
  LOG_WARN("numerel::test", "value {}", count());
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(capture.messages(Level::Warn, "numerel::test"), std::vector<std::string>{"value 1"});
  EXPECT_TRUE(capture.messages(Level::Trace).empty());
}

// A log line is text: file names that are not UTF-8 appear as their display text.
TEST(Log, BytesThatAreNotUtf8AreLoggedAsDisplayText) {
  Capture capture(Level::Trace);
  // A lone \xe9 is not valid UTF-8 and is replaced by the replacement character EF BF BD; the next
  // line's C3 A9 is valid UTF-8 and is kept as it is.
  LOG_DEBUG("numerel::test", "running {}", "/docs/caf\xe9.jpg");
  LOG_DEBUG("numerel::test", "running {}", "/docs/caf\xc3\xa9.jpg");
  EXPECT_EQ(capture.messages(Level::Debug, "numerel::test"),
            (std::vector<std::string>{"running /docs/caf\xef\xbf\xbd.jpg",
                                      "running /docs/caf\xc3\xa9.jpg"}));
}

}  // namespace
}  // namespace platform::log
