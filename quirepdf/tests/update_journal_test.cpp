// An update cut short by the writer's death is taken back by the next opener of the same file,
// by whatever name, and only while nobody else holds a lock on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "durable/journal_ring.hpp"
#include "cos/save.hpp"
#include "durable/update_journal.hpp"
#include "platform/file_lock.hpp"
#include "platform/record_file.hpp"
#include "save_fixtures.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

namespace quirepdf::cos {
namespace {

using namespace quirepdf::durable;

using numerel_test::folder_entries;
using quirepdf::testing::qpdf_check;
using quirepdf::testing::read_file;
using quirepdf::testing::save_cut_short;
using quirepdf::testing::save_small_change;
using quirepdf::testing::small_pdf;
using quirepdf::testing::TempDir;

// Documents in one folder, journals in a folder of their own.
class Journaled : public ::testing::Test {
 protected:
  void SetUp() override { set_journal_folder(journals); }
  void TearDown() override { set_journal_folder({}); }

  // How many journals that have not ended name the file at `path`.
  std::size_t unended_journals(const std::filesystem::path& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return unended_journals_of(info.st_ino).size();
  }

  TempDir dir;
  std::filesystem::path journals = dir.path() / "state" / "journals";
  std::filesystem::path docs = [this] {
    std::filesystem::create_directory(dir.path() / "docs");
    return dir.path() / "docs";
  }();
};

std::filesystem::path write_doc(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(Journaled, AnAppendCutShortIsTakenBackByTheNextOpenerAndNothingLiesBesideTheDocument) {
  const auto path = write_doc(docs / "cut short.pdf", small_pdf());
  ASSERT_TRUE(save_cut_short(path));
  ASSERT_GT(std::filesystem::file_size(path), small_pdf().size());
  EXPECT_NE(qpdf_check(path), 0);
  EXPECT_EQ(unended_journals(path), 1u);
  EXPECT_EQ(folder_entries(docs), std::vector<std::string>{"cut short.pdf"});
  struct stat folder {};
  ASSERT_EQ(::stat(journals.c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);

  auto reopened = Document::open(path);
  ASSERT_TRUE(reopened.has_value()) << reopened.error().text();
  EXPECT_EQ(read_file(path), small_pdf());
  EXPECT_EQ(unended_journals(path), 0u);

  // Saved as usual afterwards, its journal slot used again in place.
  const auto slots = folder_entries(journals);
  reopened->add_object(Object::parens_string("saved"));
  auto rng = boxed_thread_rng();
  ASSERT_TRUE(save_changes(*reopened, "\n", *rng).has_value());
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_EQ(folder_entries(journals), slots);
  EXPECT_EQ(unended_journals(path), 0u);
  EXPECT_EQ(folder_entries(docs), std::vector<std::string>{"cut short.pdf"});
}

// The journal follows the file, not the name it was opened by.
TEST_F(Journaled, ASaveCutShortThroughALinkIsTakenBackWhenTheFileIsOpenedByItsOwnName) {
  const auto path = write_doc(docs / "report.pdf", small_pdf());
  std::filesystem::create_directory(dir.path() / "links");
  const auto link = dir.path() / "links" / "report link.pdf";
  std::filesystem::create_symlink(path, link);
  ASSERT_TRUE(save_cut_short(link));
  ASSERT_NE(read_file(path), small_pdf());
  EXPECT_EQ(folder_entries(dir.path() / "links"), std::vector<std::string>{"report link.pdf"});

  // A save by the file's own name does not land on the torn bytes: its opening takes them back.
  ASSERT_TRUE(save_small_change(path).has_value());
  EXPECT_TRUE(read_file(path).starts_with(small_pdf() + "\n"));
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_EQ(unended_journals(path), 0u);
}

// A save holds the file's write lock: no save by another name appends meanwhile, and no
// opener cuts, whatever journal names the file.
TEST_F(Journaled, WhileASaveRunsNoOtherSaveAppendsAndNoOpenerCuts) {
  const auto path = write_doc(docs / "busy.pdf", small_pdf());
  const auto link = docs / "other name.pdf";
  std::filesystem::create_symlink(path.filename(), link);
  auto writer = platform::File::open_document(path);
  ASSERT_TRUE(writer.has_value());
  std::optional<platform::WriteLock> lock;
  {
    auto taken = platform::WriteLock::try_take(writer->fd());
    ASSERT_TRUE(taken.has_value());
    lock.emplace(std::move(*taken));
  }
  auto journal = UpdateJournal::begin(path, *writer, small_pdf().size(), "half an update");
  ASSERT_TRUE(journal.has_value() && journal->has_value());
  ASSERT_TRUE(writer->seek(0, SEEK_END).has_value());
  ASSERT_TRUE(writer->write_all("half an upd").has_value());

  auto opened = Document::open(link);
  EXPECT_EQ(read_file(path), small_pdf() + "half an upd");
  if (opened) {
    opened->add_object(Object::parens_string("second writer"));
    auto rng = boxed_thread_rng();
    auto refused = save_changes(*opened, "\n", *rng);
    ASSERT_FALSE(refused.has_value());
    const auto* io = refused.error().find<platform::IoError>();
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->kind(), platform::IoErrorKind::WouldBlock) << refused.error().text();
    EXPECT_EQ(read_file(path), small_pdf() + "half an upd");
  }

  // The writer finishes: its journal ended, nothing is cut by the next opener.
  ASSERT_TRUE(writer->write_all("ate\n").has_value());
  std::move(**journal).end(*writer);
  lock.reset();
  EXPECT_EQ(unended_journals(path), 0u);
  (void)Document::open(link);
  EXPECT_EQ(read_file(path), small_pdf() + "half an update\n");
}

// Anyone who may read the file may lock it for reading: that puts a recovery off, and the
// recovery comes once the lock has gone.
TEST_F(Journaled, AReadLockPutsTheRecoveryOffUntilItGoes) {
  const auto path = write_doc(docs / "read.pdf", small_pdf());
  ASSERT_TRUE(save_cut_short(path));
  const std::string torn = read_file(path);
  {
    platform::UniqueFd reader(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(reader.get(), F_OFD_SETLK, &shared), 0);
    (void)Document::open(path);
    EXPECT_EQ(read_file(path), torn);
    EXPECT_EQ(unended_journals(path), 1u);
  }
  ASSERT_TRUE(Document::open(path).has_value());
  EXPECT_EQ(read_file(path), small_pdf());
}

// Without a journal folder that can be used, documents are saved as before, without one.
TEST_F(Journaled, ADocumentIsSavedWithoutAJournalWhereNoneCanBeMade) {
  std::filesystem::create_directories(journals.parent_path());
  std::ofstream(journals) << "a file where the folder would be";
  const auto path = write_doc(docs / "plain.pdf", small_pdf());
  ASSERT_TRUE(save_small_change(path).has_value());
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_EQ(folder_entries(docs), std::vector<std::string>{"plain.pdf"});
}

// Beside a document in a folder that others may write, anything may sit at the names journals
// had before, and in the journal folder a slot's name may hold something else: none of it is
// read, written or removed, and the save goes on.
TEST_F(Journaled, NothingButOurOwnSlotsIsReadOrWritten) {
  const auto path = write_doc(docs / "doc.pdf", small_pdf());
  const auto precious = write_doc(dir.path() / "precious.txt", "keep me\n");
  const auto old_journal = docs / ".doc.pdf.save-journal";
  ASSERT_EQ(::mkfifo(old_journal.c_str(), 0666), 0);
  std::filesystem::create_directories(journals);
  std::filesystem::create_symlink(precious, journals / "0.journal");
  std::ofstream(journals / "1.journal") << "not a journal";
  ASSERT_EQ(::chmod((journals / "1.journal").c_str(), 0644), 0);
  const auto entries = folder_entries(docs);

  ASSERT_TRUE(save_small_change(path).has_value());
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_EQ(read_file(precious), "keep me\n");
  EXPECT_EQ(read_file(journals / "1.journal"), "not a journal");
  EXPECT_EQ(folder_entries(docs), entries);
  ASSERT_TRUE(save_cut_short(path));
  ASSERT_TRUE(Document::open(path).has_value());
  EXPECT_EQ(qpdf_check(path), 0);
}

}  // namespace
}  // namespace quirepdf::cos
