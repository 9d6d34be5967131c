#include "cos/document_lock.hpp"

namespace quirepdf::cos {

platform::Result<std::optional<platform::WriteLock>> lock_document(const platform::File& file) {
  auto taken = platform::WriteLock::take_within(file.fd(), kDocumentLockPatience);
  if (taken) return std::optional<platform::WriteLock>(std::move(*taken));
  if (taken.error().kind() == platform::IoErrorKind::WouldBlock)
    return platform::fail(
        platform::IoError(platform::IoErrorKind::WouldBlock,
                          "another save of this document is under way, or another program "
                          "holds a lock on it"),
        "Lock the document for its update.");
  // Open for reading only: the write itself is refused, which the caller answers.
  return std::optional<platform::WriteLock>();
}

}  // namespace quirepdf::cos
