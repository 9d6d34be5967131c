#pragma once
// The entries of the journal file in a journal folder, as a test reads and changes them.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cos/journal_record.hpp"
#include "platform/record_file.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::testing {

inline std::filesystem::path journal_file(const std::filesystem::path& journals) {
  return journals / "updates.journal";
}

// Every entry's bytes.
inline std::vector<std::string> journal_entries(const std::filesystem::path& journals) {
  platform::UniqueFd fd(::open(journal_file(journals).c_str(), O_RDONLY | O_CLOEXEC));
  std::vector<std::string> entries;
  for (std::size_t at = 0; fd.valid(); at += cos::kJournalSlotSize) {
    std::string entry = platform::read_at(fd.get(), at, cos::kJournalSlotSize);
    if (entry.empty()) break;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Writes entry `index` in place, as a writer does (past the end, the file grows).
inline bool write_journal_entry(const std::filesystem::path& journals, std::size_t index,
                                const std::string& bytes) {
  platform::UniqueFd fd(::open(journal_file(journals).c_str(), O_WRONLY | O_CLOEXEC));
  return fd.valid() && ::pwrite(fd.get(), bytes.data(), bytes.size(),
                                static_cast<off_t>(index * cos::kJournalSlotSize)) ==
                           static_cast<ssize_t>(bytes.size());
}

// Puts `bytes` in a new entry behind the others; gives its index.
inline std::size_t add_journal_entry(const std::filesystem::path& journals,
                                     const std::string& bytes) {
  const std::size_t index = journal_entries(journals).size();
  if (!write_journal_entry(journals, index, bytes)) ADD_FAILURE() << "no journal file";
  return index;
}

}  // namespace quirepdf::testing
