// Journals that earlier versions kept beside the document: one of ours that names the very file
// opened is judged as any journal is (a torn update cut back, a whole one left) and removed;
// anything else at the name is left as it is.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "durable/journal_record.hpp"
#include "durable/journal_ring.hpp"
#include "cos/save.hpp"
#include "platform/record_file.hpp"
#include "save_fixtures.hpp"
#include "temp_dir.hpp"

namespace quirepdf::cos {
namespace {

using namespace quirepdf::durable;

using quirepdf::testing::read_file;
using quirepdf::testing::small_pdf;
using quirepdf::testing::TempDir;

const std::string kUpdate =
    "\n%marker\n3 0 obj (stamp) endobj\nxref\n0 1\ntrailer <<>>\nstartxref\n9\n%%EOF\n";

// A journal as the versions before wrote it beside `document`: with its state, opening and
// host, or (the first one) with the length and the file alone.
std::string beside_journal(const std::filesystem::path& document, std::uint64_t length,
                           bool first_version, std::string_view host = journal_host(),
                           std::int64_t inode_shift = 0) {
  struct stat info {};
  EXPECT_EQ(::stat(document.c_str(), &info), 0);
  const auto inode =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(info.st_ino) + inode_shift);
  if (first_version)
    return fmt::format("quirepdf update journal\nlength {}\ndevice {}\ninode {}\n", length,
                       info.st_dev, inode);
  return fmt::format(
      "quirepdf update journal 2\nstate begun\nlength {}\ndevice {}\ninode {}\nopening {}\nhost "
      "{}\n",
      length, info.st_dev, inode, platform::hex_text(kUpdate.substr(0, 12)), host);
}

TEST(BesideJournal, OneOfOursNamingTheFileIsJudgedAndRemovedAndAnythingElseIsLeft) {
  struct Case {
    const char* name;
    std::string tail;  // behind the document's bytes
    std::function<std::string(const std::filesystem::path&)> journal;
    mode_t mode;
    bool cut;
    bool removed;
  };
  const std::string torn = kUpdate.substr(0, 30);
  const auto size = small_pdf().size();
  const Case cases[] = {
      {"a torn update", torn, [&](auto& d) { return beside_journal(d, size, false); }, 0600, true,
       true},
      {"a whole update", kUpdate, [&](auto& d) { return beside_journal(d, size, false); }, 0600,
       false, true},
      {"the first version's journal, which cannot tell its update", torn,
       [&](auto& d) { return beside_journal(d, size, true); }, 0600, false, true},
      {"a journal naming another file", torn,
       [&](auto& d) { return beside_journal(d, size, false, journal_host(), 1); }, 0600, false,
       false},
      {"a journal of another host name, which may be this machine under another name", torn,
       [&](auto& d) { return beside_journal(d, size, false, "another-machine"); }, 0600, false,
       true},
      {"a journal others may read", torn, [&](auto& d) { return beside_journal(d, size, false); },
       0644, false, false},
      {"no journal at all", torn, [](auto&) { return std::string("just some notes\n"); }, 0600,
       false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    set_journal_folder(dir.path() / "journals");
    const auto document = dir.path() / "doc.pdf";
    std::ofstream(document, std::ios::binary) << small_pdf() + test.tail;
    const auto journal = dir.path() / ".doc.pdf.save-journal";
    std::ofstream(journal, std::ios::binary) << test.journal(document);
    ASSERT_EQ(::chmod(journal.c_str(), test.mode), 0);
    const std::string before = read_file(journal);

    (void)Document::open(document);
    EXPECT_EQ(read_file(document), test.cut ? small_pdf() : small_pdf() + test.tail);
    EXPECT_EQ(std::filesystem::exists(journal), !test.removed);
    if (!test.removed) {
      EXPECT_EQ(read_file(journal), before);
    }
    set_journal_folder({});
  }
}

// While an earlier version's writer holds its journal, or anyone holds a lock on the document,
// nothing is cut or removed; the next opener after them takes the update back.
TEST(BesideJournal, AWriterOrAReaderAtWorkPutsItOff) {
  TempDir dir;
  set_journal_folder(dir.path() / "journals");
  const auto document = dir.path() / "doc.pdf";
  const std::string torn = small_pdf() + kUpdate.substr(0, 30);
  std::ofstream(document, std::ios::binary) << torn;
  const auto journal = dir.path() / ".doc.pdf.save-journal";
  std::ofstream(journal, std::ios::binary) << beside_journal(document, small_pdf().size(), false);
  ASSERT_EQ(::chmod(journal.c_str(), 0600), 0);
  {
    platform::UniqueFd writer(::open(journal.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);
    (void)Document::open(document);
    EXPECT_EQ(read_file(document), torn);
  }
  {
    platform::UniqueFd reader(::open(document.c_str(), O_RDONLY | O_CLOEXEC));
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(reader.get(), F_OFD_SETLK, &shared), 0);
    (void)Document::open(document);
    EXPECT_EQ(read_file(document), torn);
  }
  EXPECT_TRUE(std::filesystem::exists(journal));
  ASSERT_TRUE(Document::open(document).has_value());
  EXPECT_EQ(read_file(document), small_pdf());
  EXPECT_FALSE(std::filesystem::exists(journal));
  set_journal_folder({});
}

}  // namespace
}  // namespace quirepdf::cos
