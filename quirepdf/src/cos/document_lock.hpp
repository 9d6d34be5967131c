#pragma once
// The write lock that whoever changes a user's document holds on it: a save appending its
// update, a copy taking the document's place, a failed save taking its update back out. An
// opener cuts an update back only when it can take this lock itself, so none cuts while any of
// these run.
#include <chrono>
#include <optional>

#include "platform/error_chain.hpp"
#include "platform/file.hpp"
#include "platform/file_lock.hpp"

namespace quirepdf::cos {

// How long a writer waits for another writer of the same file, or an opener taking back a
// cut-short update, to finish.
inline constexpr std::chrono::milliseconds kDocumentLockPatience{2000};

// The write lock on `file`, taken within kDocumentLockPatience; WouldBlock, named, while
// another holds a lock on it. Nothing where the file cannot be locked (open for reading only,
// it cannot be written through this descriptor either).
platform::Result<std::optional<platform::WriteLock>> lock_document(const platform::File& file);

}  // namespace quirepdf::cos
