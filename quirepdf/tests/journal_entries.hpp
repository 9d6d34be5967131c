#pragma once
// The entries of the journal files in a journal folder, as a test reads and changes them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "durable/journal_record.hpp"
#include "durable/journal_ring.hpp"
#include "platform/record_file.hpp"
#include "platform/unique_fd.hpp"
#include "temp_dir.hpp"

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
          platform::read_at(fd.get(), index * durable::kJournalSlotSize, durable::kJournalSlotSize);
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
                                static_cast<off_t>(index * durable::kJournalSlotSize)) ==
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

// The records in the journal files that name the file at `path`, ended or not.
inline std::vector<durable::JournalRecord> records_of(const std::filesystem::path& journals,
                                                      const std::filesystem::path& path) {
  struct stat info {};
  std::vector<durable::JournalRecord> found;
  if (::stat(path.c_str(), &info) != 0) return found;
  for (const auto& entry : journal_entries(journals)) {
    auto record = durable::parse_journal_slot(entry.bytes);
    if (record && record->device == info.st_dev && record->inode == info.st_ino)
      found.push_back(std::move(*record));
  }
  return found;
}

// Documents in a folder of their own, journaled in a journal folder of the test's own.
class JournaledFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { durable::set_journal_folder(journals); }
  void TearDown() override { durable::set_journal_folder({}); }

  std::filesystem::path doc(const std::string& name, const std::string& bytes) {
    std::ofstream(docs / name, std::ios::binary) << bytes;
    return docs / name;
  }

  TempDir dir;
  std::filesystem::path journals = dir.path() / "journals";
  std::filesystem::path docs = [this] {
    std::filesystem::create_directory(dir.path() / "docs");
    return dir.path() / "docs";
  }();
};

}  // namespace quirepdf::testing
