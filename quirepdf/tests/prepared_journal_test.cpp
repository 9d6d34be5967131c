// A record begun while a document is being changed, before its save: the save uses it when it
// speaks for the very update appended, writes it over when it does not (another opening), and a
// document dropped without a save ends it; a file that grew meanwhile is not saved at all.
// Whichever way, a save cut short by its writer's death is taken back exactly by the next
// opener, and a record left by a writer that died after its save was refused is retired.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "durable/journal_record.hpp"
#include "durable/journal_ring.hpp"
#include "cos/save.hpp"
#include "journal_entries.hpp"
#include "save_fixtures.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

namespace quirepdf::cos {
namespace {

using namespace quirepdf::durable;

using quirepdf::testing::journal_entries;
using quirepdf::testing::read_file;
using quirepdf::testing::small_pdf;
using quirepdf::testing::TempDir;

constexpr std::string_view kSeparator = "\n%marker\n";

// The records that have not ended and name the file at `path`, as the journal files hold them.
std::vector<JournalRecord> unended_records(const std::filesystem::path& journals,
                                           const std::filesystem::path& path) {
  std::vector<JournalRecord> found = quirepdf::testing::records_of(journals, path);
  std::erase_if(found, [](const JournalRecord& record) { return record.ended; });
  return found;
}

using PreparedJournalTest = quirepdf::testing::JournaledFolderTest;

// In a child: opens `path`, prepares the record with `opening`, runs `meanwhile` (what happens
// between the stamp and the save), and saves a 200 KB change that the system cuts short after
// 10 KB more than the file holds by then.
int prepare_then_save_cut_short(const std::filesystem::path& path, std::string_view opening,
                                const std::function<void()>& meanwhile) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    auto document = Document::open(path);
    if (!document) ::_exit(91);
    document->prepare_update_journal(opening);
    document->add_object(Object::parens_string(std::string(200'000, 'x')));
    meanwhile();
    const auto size = std::filesystem::file_size(path);
    const rlimit file_limit{size + 10'000, size + 10'000};
    if (::setrlimit(RLIMIT_FSIZE, &file_limit) != 0) ::_exit(90);
    auto rng = boxed_thread_rng();
    (void)save_changes(*document, kSeparator, *rng);
    ::_exit(92);  // reached only when the save is refused: the append outgrows the limit
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST_F(PreparedJournalTest, ASaveCutShortIsTakenBackWhateverTheRecordWasPreparedFor) {
  const std::string grown = small_pdf() + "% appended by another program\n";
  struct Case {
    const char* name;
    std::string_view opening;
    std::function<void(const std::filesystem::path&)> meanwhile;
    std::string expected;  // the document after the next opening
    // The file changed after it was read: the save appends nothing.
    bool refused = false;
  };
  const std::vector<Case> cases = {
      {"the update's own opening", kSeparator, [](const auto&) {}, small_pdf()},
      {"another opening", "\n%another update\n", [](const auto&) {}, small_pdf()},
      {"a file that grew meanwhile", kSeparator,
       [](const std::filesystem::path& path) {
         std::ofstream(path, std::ios::binary | std::ios::app) << "% appended by another program\n";
       },
       grown, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = doc(std::string(c.name) + ".pdf", small_pdf());
    const int status = prepare_then_save_cut_short(path, c.opening, [&] { c.meanwhile(path); });
    if (c.refused) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 92) << status;
      EXPECT_EQ(read_file(path), c.expected);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
      ASSERT_GT(read_file(path).size(), c.expected.size());
      EXPECT_EQ(unended_records(journals, path).size(), 1u);
    }
    // A refused save's record may have ended before its writer exited, or not: either way the
    // next opening must leave the file as it is.

    ASSERT_TRUE(Document::open(path).has_value());
    EXPECT_EQ(read_file(path), c.expected);
    EXPECT_TRUE(unended_records(journals, path).empty());
  }
}

TEST_F(PreparedJournalTest, ARecordPreparedForASaveThatNeverComesEndsAndItsEntryIsUsedAgain) {
  const auto path = doc("stamped only.pdf", small_pdf());
  {
    auto document = Document::open(path);
    ASSERT_TRUE(document.has_value());
    document->prepare_update_journal(kSeparator);
    // The record is written on a thread of its own while the document is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (unended_records(journals, path).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto records = unended_records(journals, path);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].length, small_pdf().size());
    EXPECT_EQ(records[0].opening, kSeparator);
  }
  EXPECT_TRUE(unended_records(journals, path).empty());
  EXPECT_EQ(read_file(path), small_pdf());

  // Stamped and saved many times over, the dropped record's entry among the ones used: the
  // journal files do not grow past the entries laid out for them.
  const auto journal_bytes = [&] {
    std::uintmax_t bytes = 0;
    for (const auto& file : std::filesystem::directory_iterator(journals))
      bytes += file.file_size();
    return bytes;
  };
  const auto laid_out = journal_bytes();
  for (int round = 0; round < 40; ++round) {
    auto document = Document::open(path);
    ASSERT_TRUE(document.has_value());
    document->prepare_update_journal(kSeparator);
    document->add_object(Object::parens_string("saved"));
    auto rng = boxed_thread_rng();
    ASSERT_TRUE(save_changes(*document, kSeparator, *rng).has_value());
  }
  settle_journal();
  EXPECT_EQ(journal_bytes(), laid_out);
  EXPECT_TRUE(unended_records(journals, path).empty());
  EXPECT_EQ(quirepdf::testing::run_tool_capturing({"qpdf", "--check", path.string()}).exit_status,
            0);
}

}  // namespace
}  // namespace quirepdf::cos
