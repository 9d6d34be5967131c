#include "text/byte_class.hpp"

#include <cctype>

#include <gtest/gtest.h>

namespace numdesk {
namespace {

// The C library's classes in the C locale (the test never calls setlocale) are the reference
// for ASCII; every byte from 0x80 up must be in no class at all.
TEST(ByteClass, AsciiMatchesTheCLocaleAndHighBytesAreOrdinaryText) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    const bool ascii = value < 0x80;
    EXPECT_EQ(IsBlank(byte), ascii && std::isspace(value) != 0) << value;
    EXPECT_EQ(IsDigit(byte), ascii && std::isdigit(value) != 0) << value;
    EXPECT_EQ(IsPunctuation(byte), ascii && std::ispunct(value) != 0) << value;
    EXPECT_EQ(IsLineBreak(byte), value == '\r' || value == '\n') << value;
  }
}

}  // namespace
}  // namespace numdesk
