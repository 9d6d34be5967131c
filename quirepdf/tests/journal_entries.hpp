#pragma once
// The entries of the journal files in a journal folder, as a test reads and changes them.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cos/journal_record.hpp"
#include "platform/record_file.hpp"
#include "platform/unique_fd.hpp"

namespace quirepdf::testing {

struct JournalEntry {
  std::filesystem::path file;
  std::size_t index = 0;
  std::string bytes;
};

inline std::filesystem::path journal_file(const std::filesystem::path& journals, unsigned number) {
  return journals / ("updates-" + std::to_string(number) + ".journal");
}

// Every entry of every journal file that was ever written, file by file.
inline std::vector<JournalEntry> journal_entries(const std::filesystem::path& journals) {
  std::vector<JournalEntry> entries;
  for (unsigned number = 0; std::filesystem::exists(journal_file(journals, number)); ++number) {
    const auto file = journal_file(journals, number);
    platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    for (std::size_t index = 0; fd.valid(); ++index) {
      std::string bytes =
          platform::read_at(fd.get(), index * cos::kJournalSlotSize, cos::kJournalSlotSize);
      if (bytes.empty()) break;
      // Laid out ahead of use and never written: no entry yet.
      if (bytes.find_first_not_of('\0') == std::string::npos) continue;
      entries.push_back({file, index, std::move(bytes)});
    }
  }
  return entries;
}

// Writes an entry in place, as its writer does (past the end, the file grows).
inline bool write_journal_entry(const std::filesystem::path& file, std::size_t index,
                                const std::string& bytes) {
  platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  return fd.valid() && ::pwrite(fd.get(), bytes.data(), bytes.size(),
                                static_cast<off_t>(index * cos::kJournalSlotSize)) ==
                           static_cast<ssize_t>(bytes.size());
}

// Puts `bytes` in a journal file of its own, as a writer that died left it.
inline void add_journal_entry(const std::filesystem::path& journals, const std::string& bytes) {
  unsigned number = 0;
  while (std::filesystem::exists(journal_file(journals, number))) ++number;
  const auto file = journal_file(journals, number);
  platform::UniqueFd made(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!made.valid() || !write_journal_entry(file, 0, bytes)) ADD_FAILURE() << "no journal file";
}

}  // namespace quirepdf::testing
