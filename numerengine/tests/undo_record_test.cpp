// Reading the undo record out of identify's comment lines: the backup's name and the image's
// old name, and comments whose names could leave our folders.
#include "magick/undo_record.hpp"

#include <gtest/gtest.h>

namespace numerengine::magick {
namespace {

TEST(UndoRecord, NamesFromTheFirstMatchingLine) {
  const struct {
    std::string comments;
    std::string backup;
    std::string old_name;
  } cases[] = {
      {"NumerelUndo:scan-abcdefghij.jpg\n", "scan-abcdefghij.jpg", "scan.jpg"},
      // The stem ends at the last hyphen followed by something other than a dot.
      {"NumerelUndo:my-scan-2-abcdefghij.tif\n", "my-scan-2-abcdefghij.tif", "my-scan-2.tif"},
      {"NumerelUndo:a-b-.jpg\n", "a-b-.jpg", "a.jpg"},
      {"NumerelUndo:scan-abcdefghij\n", "scan-abcdefghij", "scan"},
      {"NumerelUndo:50% \"q\" \\-abcdefghij.tif\r\n", "50% \"q\" \\-abcdefghij.tif",
       "50% \"q\" \\.tif"},
      // Anywhere in a line, and the first line that matches wins.
      {"\nscanned by X\nold NumerelUndo:a-0123456789.jpg\nNumerelUndo:b-0123456789.jpg\n",
       "a-0123456789.jpg", "a.jpg"},
      {"NumerelUndo:a-.b\nNumerelUndo:c-0123456789.jpg", "c-0123456789.jpg", "c.jpg"},
      // Names are bytes: one that is not UTF-8 is kept as it is.
      {"NumerelUndo:caf\xe9-abcdefghij.jpg\n", "caf\xe9-abcdefghij.jpg", "caf\xe9.jpg"},
      {"\xff\xfe\nNumerelUndo:\xff-ab.jpg", "\xff-ab.jpg", "\xff.jpg"},
      // A first frame's comment that is a stamp's record alone is taken whole: the names in it
      // may hold line breaks.
      {"NumerelUndo:a\nb-abcdefghij.tif", "a\nb-abcdefghij.tif", "a\nb.tif"},
      {"NumerelUndo:\r\nx\n-0123456789", "\r\nx\n-0123456789", "\r\nx\n"},
      // A long name leaves room for fewer random characters.
      {"NumerelUndo:a\nb-x7q2.tif", "a\nb-x7q2.tif", "a\nb.tif"},
  };
  for (const auto& c : cases) {
    auto record = find_undo_record(c.comments);
    ASSERT_TRUE(record) << c.comments << ": " << record.error().text();
    ASSERT_TRUE(*record) << c.comments;
    EXPECT_EQ((*record)->backup_name, c.backup);
    EXPECT_EQ((*record)->old_name, c.old_name);
  }
}

TEST(UndoRecord, NoRecord) {
  for (const char* comments : {"", "\n\n\n", "scan-abcdefghij.jpg\n", "numerelundo:a-b.jpg",
                               "NumerelUndo:", "NumerelUndo:nohyphen.jpg",
                               "NumerelUndo:../../etc/passwd", "NumerelUndo:a-.jpg"}) {
    auto record = find_undo_record(comments);
    ASSERT_TRUE(record) << comments;
    EXPECT_FALSE(*record) << comments;
  }
}

TEST(UndoRecord, NamesThatCouldLeaveTheFolderAreRefused) {
  for (const std::string& comments :
       {std::string("NumerelUndo:../x-abcdefghij.jpg"),
        std::string("NumerelUndo:/etc/passwd-abcdefghij"),
        std::string("NumerelUndo:x/-abcdefghij.jpg"), std::string("NumerelUndo:..-abcdefghij"),
        std::string("NumerelUndo:.-abcdefghij"), std::string("NumerelUndo:-abcdefghij"),
        std::string("NumerelUndo:a") + '\0' + "b-abcdefghij.jpg"}) {
    auto record = find_undo_record(comments);
    ASSERT_FALSE(record) << comments;
    EXPECT_EQ(record.error().kind(), platform::IoErrorKind::InvalidData) << comments;
  }
}

}  // namespace
}  // namespace numerengine::magick
