// Saves whose documents are synced by another thread: a writer killed with such saves
// behind it and half way through one more leaves every document exact, and what a power cut
// leaves (records that never ended, of this boot or an earlier one) is judged, never reused
// blindly.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "durable/journal_record.hpp"
#include "durable/journal_ring.hpp"
#include "cos/save.hpp"
#include "journal_entries.hpp"
#include "save_fixtures.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

// The sync of a whole filesystem, held up while a test says so, as a sync is behind other
// programs' dirty data. A sync asked for on the thread of the request under test is not held:
// it would wait for itself.
namespace held_sync {
std::mutex mutex;
std::condition_variable changed;
bool holding = false;
std::thread::id request;
std::vector<std::thread::id> callers;
}  // namespace held_sync

extern "C" int syncfs(int fd) noexcept {
  {
    std::unique_lock lock(held_sync::mutex);
    if (held_sync::holding) {
      held_sync::callers.push_back(std::this_thread::get_id());
      held_sync::changed.notify_all();
      if (std::this_thread::get_id() != held_sync::request)
        held_sync::changed.wait_for(lock, std::chrono::seconds(30),
                                    [] { return !held_sync::holding; });
    }
  }
  return static_cast<int>(::syscall(SYS_syncfs, fd));
}

namespace quirepdf::cos {
namespace {

using namespace quirepdf::durable;

using quirepdf::testing::journal_entries;
using quirepdf::testing::qpdf_check;
using quirepdf::testing::read_file;
using quirepdf::testing::records_of;
using quirepdf::testing::save_small_change;
using quirepdf::testing::small_pdf;
using quirepdf::testing::TempDir;

bool any_unended(const std::vector<JournalRecord>& records) {
  return std::ranges::any_of(records, [](const JournalRecord& r) { return !r.ended; });
}

// The record, as a writer of boot `boot` left it, of an update of `path` behind small_pdf()
// that begins with `update`.
std::string record_bytes(const std::filesystem::path& path, std::string_view update,
                         const std::string& boot, bool saved) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  JournalRecord record;
  record.length = small_pdf().size();
  record.device = info.st_dev;
  record.inode = info.st_ino;
  record.opening = std::string(update.substr(0, 12));
  record.machine = journal_machine();
  record.boot = boot;
  record.saved = saved;
  return journal_slot_bytes(record);
}

using DeferredSync = quirepdf::testing::JournaledFolderTest;

// A writer saves two documents, whose syncs may not have ended their records yet, and dies half
// way through a third save. The two keep their whole updates, byte for byte, the third comes
// back as it was, and the records of the dead writer's saves are taken back into use.
TEST_F(DeferredSync, AWriterKilledWithSavesWaitingForTheirSyncLeavesEveryDocumentExact) {
  const auto first = doc("first.pdf", small_pdf());
  const auto second = doc("second.pdf", small_pdf());
  const auto third = doc("third.pdf", small_pdf() + "%" + std::string(20'000, 'p') + "\n");
  const std::string third_before = read_file(third);

  const pid_t child = ::fork();
  if (child == 0) {
    // Room for the small saves, not for the large change of the third document.
    const rlimit file_limit{third_before.size() + 2'000, third_before.size() + 2'000};
    if (::setrlimit(RLIMIT_FSIZE, &file_limit) != 0) ::_exit(90);
    if (!save_small_change(first) || !save_small_change(second)) ::_exit(91);
    auto document = Document::open(third);
    if (!document) ::_exit(92);
    document->add_object(Object::parens_string(std::string(200'000, 'x')));
    auto rng = boxed_thread_rng();
    (void)save_changes(*document, "\n", *rng);
    ::_exit(93);  // not reached: the system kills the writer for outgrowing its limit
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

  // The two whole saves: their records say so, or ended once they were synced (and their
  // entry then went to the next save).
  for (const auto& path : {first, second}) {
    const auto records = records_of(journals, path);
    EXPECT_LE(records.size(), 1u) << path;
    for (const JournalRecord& record : records) {
      EXPECT_TRUE(record.saved || record.ended) << path;
      EXPECT_EQ(record.boot, journal_boot());
    }
  }
  const std::string first_saved = read_file(first);
  const std::string second_saved = read_file(second);
  ASSERT_GT(first_saved.size(), small_pdf().size());
  ASSERT_NE(read_file(third), third_before);
  const std::size_t entries = journal_entries(journals).size();

  // Another writer that takes the dead one's file ends its waiting records after one sync,
  // made beside its own save (the journal folder set again waits for it), and uses them again;
  // openers leave the whole updates and cut back the torn one.
  const auto fourth = doc("fourth.pdf", small_pdf());
  ASSERT_TRUE(save_small_change(fourth).has_value());
  set_journal_folder(journals);
  EXPECT_FALSE(any_unended(records_of(journals, first)));
  EXPECT_FALSE(any_unended(records_of(journals, second)));
  const std::size_t with_fourth = journal_entries(journals).size();
  EXPECT_LE(with_fourth, entries + 1);
  ASSERT_TRUE(save_small_change(doc("fifth.pdf", small_pdf())).has_value());
  EXPECT_EQ(journal_entries(journals).size(), with_fourth);
  for (const auto& path : {first, second, third}) ASSERT_TRUE(Document::open(path).has_value());
  EXPECT_EQ(read_file(first), first_saved);
  EXPECT_EQ(read_file(second), second_saved);
  EXPECT_EQ(read_file(third), third_before);
  for (const auto& path : {first, second, fourth}) EXPECT_EQ(qpdf_check(path), 0) << path;
  for (const auto& path : {first, second, third})
    EXPECT_FALSE(any_unended(records_of(journals, path))) << path;
}

// A dead writer's save of a document on another filesystem than the journal's: a sync of the
// journal's filesystem does not put it on the disk, so another writer leaves its record, and
// the document's own next opener syncs it and ends the record, the update kept whole.
TEST_F(DeferredSync, ADeadWritersSaveOnAnotherFilesystemWaitsForItsDocumentsOpener) {
  std::string elsewhere_name = "/dev/shm/numerel-test-XXXXXX";
  struct stat shm {};
  struct stat here {};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(docs.c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev || ::mkdtemp(elsewhere_name.data()) == nullptr)
    GTEST_SKIP() << "no second filesystem in /dev/shm";
  const std::filesystem::path elsewhere = elsewhere_name;
  struct Removed {
    std::filesystem::path path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{elsewhere};
  const auto away = elsewhere / "away.pdf";
  std::ofstream(away, std::ios::binary) << small_pdf();

  const pid_t child = ::fork();
  if (child == 0) ::_exit(save_small_change(away) ? 0 : 91);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string saved = read_file(away);
  ASSERT_GT(saved.size(), small_pdf().size());
  // The writer may have died before its sync ended the record: as it leaves it.
  quirepdf::testing::add_journal_entry(
      journals, record_bytes(away, saved.substr(small_pdf().size()), journal_boot(), true));
  ASSERT_TRUE(any_unended(records_of(journals, away)));

  ASSERT_TRUE(save_small_change(doc("here.pdf", small_pdf())).has_value());
  settle_journal();
  EXPECT_TRUE(any_unended(records_of(journals, away)));

  ASSERT_TRUE(Document::open(away).has_value());
  EXPECT_FALSE(any_unended(records_of(journals, away)));
  EXPECT_EQ(read_file(away), saved);
  EXPECT_EQ(qpdf_check(away), 0);
}

// What a power cut leaves: records that never ended, written in an earlier boot. A record over
// a whole update leaves the document as it is and is used again; a record over a torn update,
// though it says its update was saved, is never reused by a writer: the opener cuts it back.
TEST_F(DeferredSync, RecordsOfAnEarlierBootAreJudgedNotReused) {
  // A whole update, saved and synced; the same update torn, as a power cut may leave it.
  const auto whole = doc("whole.pdf", small_pdf());
  ASSERT_TRUE(save_small_change(whole).has_value());
  settle_journal();
  const std::string update = read_file(whole).substr(small_pdf().size());
  const auto torn = doc("torn.pdf", small_pdf() + update.substr(0, 20));
  const auto record_of = [&](const std::filesystem::path& path, bool saved) {
    return record_bytes(path, update, "00000000-0000-0000-0000-000000000000", saved);
  };
  quirepdf::testing::add_journal_entry(journals, record_of(whole, false));
  quirepdf::testing::add_journal_entry(journals, record_of(torn, true));

  // Writers at work take neither record: both stay unended while new saves are made.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(save_small_change(doc("busy" + std::to_string(i) + ".pdf", small_pdf())));
  settle_journal();
  EXPECT_TRUE(any_unended(records_of(journals, whole)));
  EXPECT_TRUE(any_unended(records_of(journals, torn)));

  ASSERT_TRUE(Document::open(whole).has_value());
  ASSERT_TRUE(Document::open(torn).has_value());
  EXPECT_EQ(qpdf_check(whole), 0);
  EXPECT_EQ(read_file(whole), small_pdf() + update);
  EXPECT_EQ(read_file(torn), small_pdf());
  EXPECT_FALSE(any_unended(records_of(journals, whole)));
  EXPECT_FALSE(any_unended(records_of(journals, torn)));

  // The ended entries are used again by writers that take their files: with the first file
  // claimed by a writer at work (its claim is a lock far behind its entries), a writer's save
  // goes to the dead writer's file of the whole update, and another's to the torn one's.
  set_journal_folder(journals);
  platform::UniqueFd at_work(
      ::open(quirepdf::testing::journal_file(journals, 0).c_str(), O_RDWR | O_CLOEXEC));
  struct flock claim {};
  claim.l_type = F_WRLCK;
  claim.l_whence = SEEK_SET;
  claim.l_start = off_t{1} << 40;
  claim.l_len = 1;
  ASSERT_EQ(::fcntl(at_work.get(), F_OFD_SETLK, &claim), 0);
  const std::size_t entries = journal_entries(journals).size();
  ASSERT_TRUE(save_small_change(doc("later.pdf", small_pdf())).has_value());
  EXPECT_TRUE(records_of(journals, whole).empty());
  EXPECT_EQ(journal_entries(journals).size(), entries);
}

// A writer that died left a whole update whose bytes wait in the system's cache. The next writer
// to take its journal file frees its entry after a sync of the filesystem, which waits for
// everything else written there: the sync runs beside the request, which saves meanwhile.
TEST_F(DeferredSync, TheSyncForAWriterThatDiedIsNotMadeInTheRequest) {
  std::filesystem::create_directory(journals);
  std::filesystem::permissions(journals, std::filesystem::perms::owner_all);
  struct stat folder {};
  ASSERT_EQ(::stat(journals.c_str(), &folder), 0);
  JournalRecord dead;
  dead.length = 9;
  dead.device = folder.st_dev;
  dead.inode = 1;
  dead.opening = "\n%marker\n";
  dead.machine = journal_machine();
  dead.boot = journal_boot();
  dead.saved = true;
  quirepdf::testing::add_journal_entry(journals, journal_slot_bytes(dead));

  {
    std::scoped_lock lock(held_sync::mutex);
    held_sync::holding = true;
    held_sync::request = std::this_thread::get_id();
    held_sync::callers.clear();
  }
  const auto path = doc("doc.pdf", small_pdf());
  ASSERT_TRUE(save_small_change(path).has_value());
  std::vector<std::thread::id> callers;
  {
    std::unique_lock lock(held_sync::mutex);
    held_sync::changed.wait_for(lock, std::chrono::seconds(30),
                                [] { return !held_sync::callers.empty(); });
    callers = held_sync::callers;
    held_sync::holding = false;
    held_sync::changed.notify_all();
  }
  ASSERT_FALSE(callers.empty()) << "the dead writer's entry was never synced";
  EXPECT_EQ(std::ranges::count(callers, std::this_thread::get_id()), 0)
      << "the request synced the whole filesystem";
  EXPECT_EQ(qpdf_check(path), 0);

  // Once the sync is done, the dead writer's entry is ended and free.
  set_journal_folder(journals);
  const auto entries = journal_entries(journals);
  const auto first = std::ranges::find_if(entries, [&](const auto& entry) {
    return entry.file == quirepdf::testing::journal_file(journals, 0) && entry.index == 0;
  });
  ASSERT_NE(first, entries.end());
  const auto record = parse_journal_slot(first->bytes);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->ended);
}

}  // namespace
}  // namespace quirepdf::cos
