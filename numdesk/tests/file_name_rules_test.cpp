/*
 * Pins down two file-name helpers: which UTF-16 units a name may not contain, and which known
 * suffix is dropped from a name, matched without regard to case.
 */
#include "patterns/file_name_rules.hpp"

#include <string>

#include <gtest/gtest.h>

namespace numdesk {
namespace {

TEST(IsBadFileNameChar, ControlsAndTheSevenReservedCharacters) {
  const std::u16string reserved = u"\"/:<>\\|";
  for (char16_t unit = 0; unit < 0x80; ++unit) {
    // Below 0x80 a unit is bad only when it is a control code under 32 or one of the seven
    // reserved characters, so DEL at 0x7F passes.
    const bool expected = unit < 32 || reserved.find(unit) != std::u16string::npos;
    EXPECT_EQ(IsBadFileNameChar(unit), expected) << int{unit};
  }
  // Wildcards are left to the file system; no unit from 0x80 up is bad, whatever its byte.
  for (const char16_t unit : {u'*', u'?', u'\x7F', u'\x80', u'\xFF', u'\xFFFD', u'\xDC80'})
    EXPECT_FALSE(IsBadFileNameChar(unit)) << int{unit};
}

TEST(StripKnownExtension, RemovesTheFirstKnownSuffixUnlessItIsTheWholeName) {
  struct Case {
    std::string name;
    std::string stripped;
  };
  for (const Case& c : {
           // Only one suffix goes, so x.pdf.pdf keeps x.pdf, and a name that is only a suffix
           // stays whole.
           Case{"Scan.PDF", "Scan"},
           Case{"photo.jpeg", "photo"},
           Case{".pdf", ".pdf"},
           Case{".TIFF", ".TIFF"},
           Case{"a.tiff", "a"},
           Case{"a.TiF", "a"},
           Case{"a.jpe", "a"},
           Case{"a.JPG", "a"},
           Case{"x.pdf.pdf", "x.pdf"},
           Case{"report.docx", "report.docx"},
           Case{"pdf", "pdf"},
           Case{"a.png", "a.png"},
           Case{"", ""},
           Case{"caf\xC3\xA9.Pdf", "caf\xC3\xA9"},
       }) {
    EXPECT_EQ(StripKnownExtension(c.name), c.stripped) << c.name;
  }
}

}  // namespace
}  // namespace numdesk
