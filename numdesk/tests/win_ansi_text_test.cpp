// The conversion to code page 1252 against Python's own codec of that code page.
#include <string>

#include <gtest/gtest.h>

#include "labels/win_ansi_text.hpp"
#include "numerel_test/tool_run.hpp"

namespace numdesk {
namespace {

TEST(WinAnsiText, EveryCodeOfTheCodePageComesBackFromItsUtf8) {
  // Every assigned code from 0x20 on, as UTF-8 text, in code order.
  const auto run = numerel_test::run_tool_capturing(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "codes = bytes(range(0x20, 0x100)).decode('cp1252', errors='ignore')\n"
       "sys.stdout.buffer.write(codes.encode('utf-8'))"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::string expected;
  for (int code = 0x20; code < 0x100; ++code) {
    if (code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D) continue;
    expected += static_cast<char>(code);
  }
  EXPECT_EQ(Utf8ToWinAnsi(run.out), expected);
}

TEST(WinAnsiText, CharactersTheCodePageLacksBecomeOneQuestionMarkEach) {
  struct Case {
    const char* utf8;
    const char* codes;
  };
  for (const Case c : {
           Case{"a\nb", "a\nb"},               // line breaks stay
           Case{"\xC2\x81", "?"},              // U+0081, unassigned in the code page
           Case{"\xE2\x98\x83!", "?!"},        // U+2603
           Case{"\xF0\x9F\x98\x80x", "?x"},    // beyond 16 bits: one character
           Case{"\xC5\x81\xC5\xA0", "?\x8A"},  // L with stroke; S with caron is 0x8A
       }) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToWinAnsi(c.utf8), c.codes);
  }
}

}  // namespace
}  // namespace numdesk
