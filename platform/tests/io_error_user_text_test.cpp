/*
 * Checks that user_text turns an IoError into words for a user: the os error number that text()
 * appends is dropped, the first letter is made a capital and a closing full stop is removed, while
 * text() itself keeps the number.
 */
#include "platform/io_error_user_text.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(IoErrorUserText, SaysWhatWentWrongWithoutNumberAsTheStartOfASentence) {
  const struct {
    IoError error;
    std::string said;
  } cases[] = {
      {IoError::from_errno(ENOENT), "No such file or directory"},
      {IoError::from_errno(EACCES), "Permission denied"},
      {IoError::from_errno(EROFS), "Read-only file system"},
      {IoError::from_errno(ENOSPC), "No space left on device"},
      {IoError(IoErrorKind::PermissionDenied, "not a regular file"), "Not a regular file"},
      {IoError(IoErrorKind::UnexpectedEof), "Unexpected end of file"},
      {IoError::invalid_data("Ends as a sentence."), "Ends as a sentence"},
  };
  for (const auto& c : cases) {
    // The debug form names the failing case in any mismatch report.
    SCOPED_TRACE(c.error.debug());
    EXPECT_EQ(user_text(c.error), c.said);
  }
  // The engine's notes keep their number.
  EXPECT_EQ(IoError::from_errno(ENOENT).text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace platform
