// A long save of a large document in a team folder, with a second user of the machine doing
// all she can to the document's journal, and a second engine of the document's owner opening,
// counting and stamping the same document while the save runs: every save ends whole. Both
// users are real users made for the test, and the engines run as the owner.
#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cos/document.hpp"
#include "durable/journal_record.hpp"
#include "durable/journal_ring.hpp"
#include "dense_pdf.hpp"
#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "numerel_test/victim_and_attacker.hpp"
#include "platform/unique_fd.hpp"
#include "undo_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPages = 20000;
// Pages stamped a round: an update of more than a megabyte, which the engine writes in many
// pieces, so that its file holds part of it between two writes.
constexpr int kStampedPages = 3500;
constexpr int kRounds = 3;
constexpr std::size_t kLeastUpdate = 1'100'000;

// An engine of the document's owner, with its folders in `data`.
class OwnersEngine : public EngineSession {
 public:
  OwnersEngine(const fs::path& engine_dir, const fs::path& data,
               const std::vector<std::string>& launcher = {})
      : EngineSession(engine_dir, traced_engine_environment(data), launcher) {}

  numerel::ResponseWrapper stamp(const fs::path& file, int pages, const std::string& prefix) {
    return send(numbered_stamp(file, prefix, pages, 6));
  }
};

// The longest run of zero bytes in `bytes`.
std::size_t longest_zero_run(std::string_view bytes) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : bytes) {
    run = c == '\0' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// What the second user tries against the journal of `document`, over and over until `stop`
// exists: the owner's journal folder (whose path she learns as anyone may), and the names
// beside the document where a journal could be looked for. 0 while nothing of the owner's
// journal folder let her in; 1 when it did.
int attack_the_journal(const fs::path& journals, const fs::path& document, const fs::path& stop) {
  const fs::path folder = document.parent_path();
  const std::string name = document.filename().string();
  const fs::path beside[] = {folder / ("." + name + ".save-journal"), folder / (name + ".journal"),
                             folder / ("." + name + ".journal")};
  struct stat info {};
  int attempt = 0;
  while (::lstat(stop.c_str(), &info) != 0) {
    // The owner's own folder: neither listed, nor read, nor written.
    if (DIR* listing = ::opendir(journals.c_str()); listing != nullptr) {
      ::closedir(listing);
      return 1;
    }
    for (const char* slot : {"0.journal", "1.journal", "x.journal"}) {
      const int fd = ::open((journals / slot).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        return 1;
      }
    }
    // Journals of the old form beside the document, for its file and length 0: put, swapped
    // in by rename, replaced by links to the document, and taken away.
    const std::string forged = fmt::format(
        "quirepdf update journal 2\nstate begun\nlength 0\ndevice {}\ninode {}\nhost x\n",
        ::stat(document.c_str(), &info) == 0 ? info.st_dev : 0, info.st_ino);
    const fs::path& target = beside[attempt % 3];
    const fs::path staged = folder / fmt::format(".staged{}", attempt);
    if (const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        fd >= 0) {
      (void)!::write(fd, forged.data(), forged.size());
      ::close(fd);
      ::rename(staged.c_str(), target.c_str());
    }
    if (attempt % 4 == 1) {
      ::unlink(target.c_str());
      (void)!::symlink(document.c_str(), target.c_str());
    }
    if (attempt % 5 == 2)
      for (const fs::path& path : beside) ::unlink(path.c_str());
    ++attempt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (const fs::path& path : beside) ::unlink(path.c_str());
  return 0;
}

// Copies each engine's journal file in `journals` that holds a record not ended to the next
// free journal name, as a journal could turn up again under another name by any mishap: a copy
// of the running save's record, that nobody holds, names the document with the length it had
// before the save. `copies` counts the copies made; true once one was copied.
bool copy_unended_journals(const fs::path& journals, int& copies) {
  static std::set<std::string> made;
  bool copied = false;
  std::error_code failed;
  std::vector<fs::path> originals;
  for (const auto& entry : fs::directory_iterator(journals, failed))
    if (!made.contains(entry.path().filename().string())) originals.push_back(entry.path());
  for (const fs::path& original : originals) {
    const std::string bytes = read_file(original);
    if (bytes.find("state begun\n") == std::string::npos) continue;
    for (int number = 0; number < 256; ++number) {
      const std::string name = fmt::format("updates-{}.journal", number);
      const int fd =
          ::open((journals / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      made.insert(name);
      ++copies;
      copied = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      ::close(fd);
      break;
    }
  }
  return copied;
}

// The owner's rounds: engine A stamps `document` and saves it; until the save has answered,
// engine B opens, counts and stamps the document over and over, and in between it is opened
// as any engine of the owner opens it, right after the running save's journal was copied
// under a new name. Then the save is judged. 0 when every round's save ended whole;
// otherwise 10 * round + what failed.
int save_rounds(const fs::path& home, const fs::path& document, const fs::path& journals) {
  quirepdf::durable::set_journal_folder(journals);
  int copies = 0;
  // Every write of A's waits a while, the update's too: its journal speaks for a running
  // save for long enough that the openings in between meet it.
  OwnersEngine a(home / "engine A", home / "data",
                 {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                  "inject=write:delay_enter=50000"});
  OwnersEngine b(home / "engine B", home / "data");
  if (!a.connected() || !b.connected()) return 1;
  for (int round = 1; round <= kRounds; ++round) {
    const int failed = 10 * round;
    const std::string prefix = fmt::format("ROUND{}-", round);
    if (!a.stamp(document, kStampedPages, prefix).has_stamp()) return failed + 1;
    const std::string before = read_file(document);
    std::atomic<bool> answered = false;
    numerel::ResponseWrapper saved;
    std::thread saver([&] {
      saved = a.save();
      answered = true;
    });
    int engine_openings = 0;
    std::thread other([&] {
      while (!answered) {
        b.count(document);
        b.stamp(document, 1, "OTHER");
        ++engine_openings;
      }
    });
    // Copied whenever the update has grown: a copy made before any of it reached the file
    // is retired by the next opening, as that update never reached the document. Watched on
    // a thread of its own, as an opening of the whole document may outlast the update's
    // few writes.
    int copied = 0;
    std::thread copier([&] {
      std::uintmax_t seen = before.size();
      while (!answered) {
        std::error_code unread;
        const std::uintmax_t size = fs::file_size(document, unread);
        if (!unread && size > seen && copied < 8) {
          seen = size;
          copied += copy_unended_journals(journals, copies) ? 1 : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    while (!answered) {
      (void)quirepdf::cos::Document::open(document);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    copier.join();
    other.join();
    saver.join();
    if (!saved.has_save()) return failed + 2;
    if (engine_openings == 0 || copied == 0) return failed + 3;
    const std::string after = read_file(document);
    if (!after.starts_with(before)) return failed + 4;
    if (after.size() < before.size() + kLeastUpdate) return failed + 8;
    if (longest_zero_run(std::string_view(after).substr(before.size())) >= 512) return failed + 5;
    if (!qpdf_checks_clean(document)) return failed + 6;
    const ToolRun text = run_tool("pdftotext", {"-f", "1", "-l", "1", document.string(), "-"});
    if (text.output.find(prefix + "000001") == std::string::npos) return failed + 7;
  }
  return 0;
}

class SaveRace : public numerel_test::VictimAndAttackerTest {
 protected:
  // Starts the attacker's `body` in a child process of its own, while the test goes on: the
  // test has no other thread when it forks, so the child inherits no lock held by one.
  pid_t start_as_attacker(const std::function<int()>& body) const {
    const pid_t child = ::fork();
    if (child != 0) return child;
    const gid_t groups[] = {attacker->gid(), team->gid()};
    if (::setgroups(2, groups) != 0 ||
        ::setresgid(attacker->gid(), attacker->gid(), attacker->gid()) != 0 ||
        ::setresuid(attacker->uid(), attacker->uid(), attacker->uid()) != 0)
      ::_exit(125);
    ::_exit(body());
  }

  // The exit code of `child`, waited for at most `limit`; -1 when it had to be killed.
  static int exit_code(pid_t child, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) != child) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The owner's journal folder is hers alone: the second user can neither list it nor make or
// open a journal in it, and whatever she puts beside the document is no journal to any engine.
// A second engine of the owner that opens the document while a save runs cuts nothing, as the
// save holds the document's lock: each round's update is there whole, qpdf finds the file
// clean and its first page shows the round's stamp.
TEST_F(SaveRace, ALongSaveEndsWholeWhateverTheOtherUserAndASecondEngineDo) {
  if (!Ready()) return;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  const fs::path home = dir / "alice";
  fs::create_directories(home / "engine A");
  fs::create_directories(home / "engine B");
  for (const fs::path& path : {home, home / "engine A", home / "engine B"})
    ASSERT_EQ(::chown(path.c_str(), victim->uid(), victim->gid()), 0);
  ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
  const fs::path shared = dir / "team";
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), 0, team->gid()), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  const fs::path document = shared / "exhibits.pdf";
  write_file(document, dense_pdf(kPages, kPages).bytes);
  ASSERT_EQ(::chown(document.c_str(), victim->uid(), victim->gid()), 0);
  ASSERT_EQ(::chmod(document.c_str(), 0644), 0);

  const fs::path stop = dir / "stop";
  const fs::path journals = home / "data" / "TallowmereSoftware" / "Numerel" / "journals";
  const pid_t attacking =
      start_as_attacker([&] { return attack_the_journal(journals, document, stop); });
  ASSERT_GT(attacking, 0);
  const int rounds =
      victim->run([&] { return save_rounds(home, document, journals); }, std::chrono::seconds(240));
  write_file(stop, "");
  const int attacked = exit_code(attacking, std::chrono::seconds(30));

  EXPECT_EQ(rounds, 0);
  EXPECT_EQ(attacked, 0) << "the other user reached the owner's journal folder";
  struct stat folder {};
  ASSERT_EQ(::stat(journals.c_str(), &folder), 0) << "the saves kept no journal";
  EXPECT_EQ(folder.st_uid, victim->uid());
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_TRUE(qpdf_checks_clean(document));
  EXPECT_EQ(folder_listing(shared), std::vector<std::string>{"exhibits.pdf"});
}

// An engine of the owner whose renames (renameat2) are slowed, or made to fail, by strace's
// `injection`.
std::vector<std::string> slowed_renames(const std::string& injection) {
  return {"strace",
          "-f",
          "-qq",
          "-o",
          "/dev/null",
          "-e",
          "trace=renameat2",
          "-e",
          "inject=renameat2:" + injection};
}

// Waits, at most until `deadline`, for `document` to grow past `length` (or go); whether it grew.
bool grew_past(const fs::path& document, std::uintmax_t length,
               std::chrono::steady_clock::time_point deadline) {
  std::error_code gone;
  while (fs::file_size(document, gone) == length && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !gone && fs::file_size(document, gone) > length;
}

// A save under a new name whose rename fails after the checks (strace makes it fail, a second
// after the update went in) takes its update back out before it lets the document's lock go:
// another program that waits for a read lock on the document finds it as it was, never with
// the update, and the save answers the rename's failure.
TEST(FailedRename, TheUpdateComesBackOutBeforeTheLockGoes) {
  TempDir dir;
  fs::create_directory(dir / "engine");
  const fs::path document = dir / "doc.pdf";
  write_file(document, simple_pdf(3));
  const std::string original = read_file(document);
  OwnersEngine engine(dir / "engine", dir / "data",
                      slowed_renames("error=EXDEV:delay_enter=1000000"));
  ASSERT_TRUE(engine.connected());
  ASSERT_TRUE(engine.stamp(document, 3, "KEPT").has_stamp());
  numerel::ResponseWrapper saved;
  std::thread saver([&] { saved = engine.save(dir / "renamed.pdf"); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const bool appended = grew_past(document, original.size(), deadline);
  platform::UniqueFd reader(::open(document.c_str(), O_RDONLY | O_CLOEXEC));
  struct flock shared {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
  // Taken as soon as the save lets its lock go.
  bool locked = false;
  while (reader.valid() && !locked && std::chrono::steady_clock::now() < deadline) {
    locked = ::fcntl(reader.get(), F_OFD_SETLK, &shared) == 0;
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string under_lock = read_file(document);
  saver.join();
  reader.reset();
  ASSERT_TRUE(appended);
  ASSERT_TRUE(locked);
  ASSERT_TRUE(saved.has_error()) << saved.DebugString();
  EXPECT_EQ(saved.error().notes().at("message").rfind("rename(", 0), 0u);
  EXPECT_EQ(under_lock, original) << "the update was still in when the save let its lock go";
  EXPECT_EQ(read_file(document), original);
  EXPECT_FALSE(fs::exists(dir / "renamed.pdf"));
}

// A save under a new name, its rename slowed (strace), and an undo by another engine sent once
// the save's update is in: the rename is made under the save's lock, so the undo, which waits
// for that lock, comes after it and finds its file moved. The file ends under its new name with
// its stamp and its old name recorded, and the undo changes nothing.
TEST(SaveGate, AnUndoDoesNotComeBetweenASavesUpdateAndItsRename) {
  TempDir dir;
  const fs::path document = dir / "doc.pdf";
  const fs::path renamed = dir / "renamed.pdf";
  write_file(document, simple_pdf(3));
  const std::uintmax_t original = fs::file_size(document);
  OwnersEngine saving(dir / "A", dir / "data", slowed_renames("delay_enter=1000000"));
  OwnersEngine undoing(dir / "B", dir / "data");
  ASSERT_TRUE(saving.connected() && undoing.connected());
  ASSERT_TRUE(saving.stamp(document, 3, "KEPT").has_stamp());
  numerel::ResponseWrapper saved;
  std::thread saver([&] { saved = saving.save(renamed); });
  EXPECT_TRUE(
      grew_past(document, original, std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  const numerel::ResponseWrapper undone = undoing.undo(document);
  saver.join();
  ASSERT_TRUE(saved.has_save()) << saved.DebugString();
  EXPECT_TRUE(undone.has_error()) << undone.DebugString();
  EXPECT_FALSE(fs::exists(document));
  ASSERT_TRUE(fs::exists(renamed));
  EXPECT_TRUE(qpdf_checks_clean(renamed));
  const ToolRun text = run_tool("pdftotext", {"-f", "1", "-l", "1", renamed.string(), "-"});
  EXPECT_NE(text.output.find("KEPT000001"), std::string::npos) << "the stamp was undone";
  EXPECT_NE(read_file(renamed).find("% File Renamed: doc.pdf\n"), std::string::npos)
      << "the old name is not recorded";
}

// A save whose document cannot be put on the disk (strace fails every fdatasync with EIO)
// answers that failure, not "saved", and its record stays, no longer marked saved, for the
// document's next opener to judge.
TEST(FailedSync, TheSaveAnswersTheFailureAndItsRecordStays) {
  TempDir dir;
  const fs::path document = dir / "doc.pdf";
  write_file(document, simple_pdf(3));
  const std::uintmax_t original = fs::file_size(document);
  OwnersEngine engine(dir / "engine", dir / "data",
                      {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                       "inject=fdatasync:error=EIO"});
  ASSERT_TRUE(engine.connected());
  ASSERT_TRUE(engine.stamp(document, 3, "UNSYNCED").has_stamp());
  const numerel::ResponseWrapper saved = engine.save();
  ASSERT_TRUE(saved.has_error()) << saved.DebugString();
  const std::string message = saved.error().notes().at("message");
  EXPECT_NE(message.find("fdatasync"), std::string::npos) << message;
  EXPECT_NE(message.find("Input/output error"), std::string::npos) << message;

  struct stat info {};
  ASSERT_EQ(::stat(document.c_str(), &info), 0);
  const fs::path journals = dir / "data" / "TallowmereSoftware" / "Numerel" / "journals";
  int records = 0;
  std::error_code unlisted;
  for (const auto& entry : fs::directory_iterator(journals, unlisted)) {
    const std::string bytes = read_file(entry.path());
    for (std::size_t at = 0; at < bytes.size(); at += quirepdf::durable::kJournalSlotSize) {
      const auto record = quirepdf::durable::parse_journal_slot(
          bytes.substr(at, quirepdf::durable::kJournalSlotSize));
      if (!record || record->ended || record->inode != info.st_ino) continue;
      ++records;
      EXPECT_FALSE(record->saved) << "a sync of the file system could end it";
      EXPECT_EQ(record->length, original) << "the record names the length before the update";
    }
  }
  EXPECT_EQ(records, 1) << "the save's record did not stay";
}

}  // namespace
}  // namespace numerengine::testing
