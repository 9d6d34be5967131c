// Real engines changing one document at once, with a third program holding the document's
// lock: every cut and append is decided under that lock, against the file as it is then. Two
// stamps of one document never both land (the second save is refused, and every page keeps
// the first's numbers, as pdftotext reads them); an undo never cuts under another's lock, nor
// cuts a save it did not see, nor puts a copy in the place of a document that a save is
// waiting to append to; an undo whose old name cannot come back cuts nothing; and a save
// answers "saved" only once its document is on the disk.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <algorithm>
#include <sstream>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "numerel_test/file_size_limit.hpp"
#include "platform/unique_fd.hpp"
#include "server/end_of_revision_marker.hpp"
#include "undo_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;

// An engine whose journals are those of `data`, shared by the engines of one user.
class Engine : public EngineSession {
 public:
  Engine(const fs::path& engine_dir, const fs::path& data,
         const std::vector<std::string>& launcher = {})
      : EngineSession(engine_dir, traced_engine_environment(data), launcher) {}

  numerel::ResponseWrapper stamp(const fs::path& file, const std::string& prefix, int pages) {
    return send(numbered_stamp(file, prefix, pages, 4));
  }
  // Sends a save and, without waiting for its reply, the stamp of `file`: the replies, in the
  // order they came.
  std::pair<numerel::ResponseWrapper, numerel::ResponseWrapper> save_then_stamp(
      const fs::path& file, const std::string& prefix) {
    numerel::RequestWrapper save;
    save.set_uri("/nmv/save");
    save.mutable_save();
    start_together({save, numbered_stamp(file, prefix, 1, 4)});
    numerel::ResponseWrapper saved = receive();
    return {std::move(saved), receive()};
  }
};

// A third program that holds the document's write lock until it lets it go.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& document)
      : fd_(::open(document.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_.valid() && ::fcntl(fd_.get(), F_OFD_SETLK, &lock) == 0;
  }
  bool held() const { return held_; }
  void let_go() { fd_.reset(); }

 private:
  platform::UniqueFd fd_;
  bool held_ = false;
};

// What /proc shows while a tracer holds back a system call that it makes fail, and what
// `system_call_of` gives while the thread runs.
constexpr long kFailingSystemCall = -1;
constexpr long kNoSystemCall = -2;

// The system call that `pid`'s main thread is in while it waits (or is stopped by a tracer).
long system_call_of(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/syscall", pid));
  long number = kNoSystemCall;
  return status >> number ? number : kNoSystemCall;
}

// Waits, at most 60 seconds, until `done` holds.
bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// An engine waiting for a lock that another holds sleeps between its tries.
bool waits_for_the_lock(const Engine& engine) {
  return system_call_of(engine.pid()) == SYS_clock_nanosleep;
}

std::string page_text(const fs::path& pdf, int page) {
  const std::string number = std::to_string(page);
  return run_tool("pdftotext", {"-f", number, "-l", number, pdf.string(), "-"}).output;
}

std::size_t markers_in(const fs::path& pdf) {
  const std::string bytes = read_file(pdf);
  std::size_t count = 0;
  for (auto at = bytes.find(server::kEndOfRevisionMarker); at != std::string::npos;
       at = bytes.find(server::kEndOfRevisionMarker, at + 1))
    ++count;
  return count;
}

std::string message_of(const numerel::ResponseWrapper& response) {
  if (!response.has_error()) return {};
  const auto& notes = response.error().notes();
  const auto message = notes.find("message");
  return message == notes.end() ? std::string() : message->second;
}

class DocumentLock : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(docs);
    write_file(file, simple_pdf(2));
  }

  TempDir dir;
  fs::path docs = dir / "documents";
  fs::path data = dir / "data";
  fs::path file = docs / "doc.pdf";
};

// Both engines stamp the same document and both save while a third program holds its lock, so
// that both saves have looked at the file before either appends. The one that appends first
// wins; the other appends nothing and says that the document must be stamped again.
TEST_F(DocumentLock, OfTwoStampsOfOneDocumentOnlyTheFirstSavedLands) {
  Engine a(dir / "engine A", data);
  Engine b(dir / "engine B", data);
  ASSERT_TRUE(a.connected() && b.connected());
  ASSERT_TRUE(a.stamp(file, "AAA", 2).has_stamp());
  ASSERT_TRUE(b.stamp(file, "BBB", 2).has_stamp());
  const std::string before = read_file(file);

  LockHolder holder(file);
  ASSERT_TRUE(holder.held());
  numerel::ResponseWrapper saved_a;
  numerel::ResponseWrapper saved_b;
  std::thread saving_a([&] { saved_a = a.save(); });
  std::thread saving_b([&] { saved_b = b.save(); });
  const bool both_wait = wait_until([&] { return waits_for_the_lock(a) && waits_for_the_lock(b); });
  holder.let_go();
  saving_a.join();
  saving_b.join();
  ASSERT_TRUE(both_wait);

  ASSERT_NE(saved_a.has_save(), saved_b.has_save())
      << saved_a.DebugString() << saved_b.DebugString();
  const numerel::ResponseWrapper& refused = saved_a.has_save() ? saved_b : saved_a;
  const std::string winner = saved_a.has_save() ? "AAA" : "BBB";
  const std::string loser = saved_a.has_save() ? "BBB" : "AAA";
  EXPECT_NE(message_of(refused).find("changed after it was stamped"), std::string::npos)
      << refused.DebugString();
  EXPECT_NE(message_of(refused).find("stamp it again"), std::string::npos);
  EXPECT_EQ(markers_in(file), 1u);
  EXPECT_TRUE(read_file(file).starts_with(before));
  for (const int page : {1, 2}) {
    SCOPED_TRACE(page);
    const std::string text = page_text(file, page);
    EXPECT_NE(text.find(fmt::format("{}{:04}", winner, page)), std::string::npos) << text;
    EXPECT_EQ(text.find(loser), std::string::npos) << text;
  }
  EXPECT_TRUE(qpdf_checks_clean(file));
}

// An undo waits for the lock that another program holds: it cuts only once it has the lock
// itself, and while the other keeps it, it cuts nothing and says so.
TEST_F(DocumentLock, AnUndoCutsOnlyUnderTheLockItHolds) {
  const std::string original = read_file(file);
  Engine engine(dir / "engine", data);
  ASSERT_TRUE(engine.connected());
  for (const bool let_go_while_waiting : {true, false}) {
    SCOPED_TRACE(let_go_while_waiting ? "let go while the undo waits" : "held throughout");
    ASSERT_TRUE(engine.stamp(file, "UND", 2).has_stamp());
    ASSERT_TRUE(engine.save().has_save());
    const std::string stamped = read_file(file);
    LockHolder holder(file);
    ASSERT_TRUE(holder.held());
    numerel::ResponseWrapper undone;
    std::thread undoing([&] { undone = engine.undo(file); });
    const bool waiting = wait_until([&] { return waits_for_the_lock(engine); });
    if (let_go_while_waiting) holder.let_go();
    undoing.join();
    holder.let_go();
    ASSERT_TRUE(waiting);
    if (let_go_while_waiting) {
      EXPECT_TRUE(undone.has_undo()) << undone.DebugString();
      EXPECT_EQ(read_file(file), original);
    } else {
      ASSERT_TRUE(undone.has_error()) << undone.DebugString();
      EXPECT_NE(message_of(undone).find("holds a lock"), std::string::npos) << message_of(undone);
      EXPECT_EQ(read_file(file), stamped);
      ASSERT_TRUE(engine.undo(file).has_undo());
      EXPECT_EQ(read_file(file), original);
    }
  }
}

// An undo that has chosen where to cut (its cut held back a second by strace) while another
// engine saves a new stamp of the same document: whatever each answers, no stamp that was
// answered "saved" is lost without an undo that answered for it.
TEST_F(DocumentLock, AnUndoRacingASaveNeverLosesASavedStamp) {
  Engine saver(dir / "saver", data);
  Engine undoer(dir / "undoer", data,
                {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=ftruncate", "-e",
                 "inject=ftruncate:delay_enter=1000000"});
  ASSERT_TRUE(saver.connected() && undoer.connected());
  ASSERT_TRUE(saver.stamp(file, "ONE", 2).has_stamp());
  ASSERT_TRUE(saver.save().has_save());
  ASSERT_TRUE(saver.stamp(file, "TWO", 2).has_stamp());

  numerel::ResponseWrapper undone;
  std::thread undoing([&] { undone = undoer.undo(file); });
  const bool cutting = wait_until([&] { return system_call_of(undoer.pid()) == SYS_ftruncate; });
  const numerel::ResponseWrapper saved = saver.save();
  undoing.join();
  ASSERT_TRUE(cutting);

  const std::size_t expected = 1 + (saved.has_save() ? 1 : 0) - (undone.has_undo() ? 1 : 0);
  EXPECT_EQ(markers_in(file), expected) << saved.DebugString() << undone.DebugString();
  const std::string text = page_text(file, 1);
  EXPECT_EQ(text.find("TWO0001") != std::string::npos, saved.has_save() && !undone.has_undo())
      << text;
  EXPECT_TRUE(qpdf_checks_clean(file));
}

// An undo that cannot cut the document in place rebuilds it by copying, and the copy takes
// its place: the document open for reading only (strace refuses the undoing engine's first open
// of it for writing), or its cut refused. A save of another engine comes at the worst time: the
// undo waits while that save appends (its first write held back a second), or the save comes
// while the undo's cut is under way (held back a second). Whatever each answers, a stamp that
// was answered "saved" is in the document unless an undo answered for it, and the document is
// exactly what it was before the revision that the undo took.
TEST_F(DocumentLock, AnUndoByCopyNeverHidesASave) {
  const auto traced = [&](const std::string& syscalls, const std::vector<std::string>& faults) {
    std::vector<std::string> launcher = {
        "strace", "-f", "-qq", "-o", "/dev/null", "-P", file.string(), "-e", "trace=" + syscalls};
    for (const std::string& fault : faults) launcher.insert(launcher.end(), {"-e", fault});
    return launcher;
  };
  struct Case {
    const char* name;
    std::vector<std::string> saver;
    std::vector<std::string> undoer;
    bool undo_first;
    long held_in;  // the system call in which the first one is held back
  };
  const Case cases[] = {
      {"open for reading only, while a save appends",
       traced("write", {"inject=write:delay_enter=1000000:when=1"}),
       traced("openat", {"inject=openat:error=EACCES:when=1"}), false, SYS_write},
      {"its cut refused, while a save comes",
       {},
       traced("ftruncate", {"inject=ftruncate:error=EPERM:delay_enter=1000000"}),
       true,
       kFailingSystemCall},
  };
  const std::string original = read_file(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, original);
    {
      Engine first(dir / "first", data);
      ASSERT_TRUE(first.stamp(file, "ONE", 2).has_stamp());
      ASSERT_TRUE(first.save().has_save());
    }
    const std::string saved_once = read_file(file);
    Engine saver(dir / "saver", data, c.saver);
    Engine undoer(dir / "undoer", data, c.undoer);
    ASSERT_TRUE(saver.connected() && undoer.connected());
    ASSERT_TRUE(saver.stamp(file, "TWO", 2).has_stamp());

    numerel::ResponseWrapper saved;
    numerel::ResponseWrapper undone;
    Engine& held = c.undo_first ? undoer : saver;
    std::thread first([&] {
      if (c.undo_first) {
        undone = undoer.undo(file);
      } else {
        saved = saver.save();
      }
    });
    const bool waiting = wait_until([&] { return system_call_of(held.pid()) == c.held_in; });
    if (c.undo_first) {
      saved = saver.save();
    } else {
      undone = undoer.undo(file);
    }
    first.join();
    ASSERT_TRUE(waiting);

    EXPECT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_EQ(markers_in(file), 1 + (saved.has_save() ? 1 : 0) - (undone.has_undo() ? 1 : 0))
        << saved.DebugString() << undone.DebugString();
    if (saved.has_save()) {
      EXPECT_TRUE(read_file(file) == saved_once) << "not the bytes from before the second stamp";
    } else {
      EXPECT_NE(message_of(saved).find("changed after it was stamped"), std::string::npos)
          << message_of(saved);
      EXPECT_TRUE(read_file(file) == original) << "not the bytes from before the stamps";
    }
    EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"doc.pdf"});
    EXPECT_TRUE(qpdf_checks_clean(file));
  }
}

// The old name of a renamed document cannot be given back (strace makes every rename of the
// undoing engine fail as if the name were taken): the undo says so and cuts nothing, so that
// a later undo still finds the stamp and its rename line.
TEST_F(DocumentLock, AnUndoWhoseRenameFailsLeavesTheDocumentAsItWas) {
  const std::string original = read_file(file);
  Engine engine(dir / "engine", data);
  ASSERT_TRUE(engine.connected());
  ASSERT_TRUE(engine.stamp(file, "REN", 2).has_stamp());
  const fs::path renamed = docs / "REN0001.pdf";
  ASSERT_TRUE(engine.save(renamed).has_save());
  const std::string stamped = read_file(renamed);
  {
    Engine failing(dir / "failing", data,
                   {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2", "-e",
                    "inject=renameat2:error=EEXIST"});
    ASSERT_TRUE(failing.connected());
    const numerel::ResponseWrapper undone = failing.undo(renamed);
    ASSERT_TRUE(undone.has_error()) << undone.DebugString();
    EXPECT_NE(message_of(undone).find("nothing was undone"), std::string::npos)
        << message_of(undone);
    EXPECT_EQ(read_file(renamed), stamped);
    EXPECT_FALSE(fs::exists(file));
  }
  const numerel::ResponseWrapper undone = engine.undo(renamed);
  ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
  EXPECT_EQ(read_file(file), original);
  EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"doc.pdf"});
}

// A client that stamps right after a save cut short by its engine's death, without counting
// first: the stamp's own open takes the torn update back, and the save that follows appends to
// the file as that open left it.
TEST_F(DocumentLock, AStampAfterATornSaveIsSaved) {
  // Longer than the engine's journal file, so that the limit below stops the update alone.
  const std::string content = stream_body("", std::string(40'000, ' ') + "\n");
  write_file(file, pdf_of_objects({"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                   "/Contents 5 0 R >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                   "/Contents 5 0 R >>",
                                   content}));
  const std::string original = read_file(file);
  {
    numerel_test::ScopedFileSizeLimit limit(original.size() + 200);
    Engine dying(dir / "dying", data);
    ASSERT_TRUE(dying.connected());
    ASSERT_TRUE(dying.stamp(file, "TORN", 2).has_stamp());
    ASSERT_TRUE(dying.save_goes_unanswered());
  }
  ASSERT_GT(fs::file_size(file), original.size());
  Engine engine(dir / "engine", data);
  ASSERT_TRUE(engine.connected());
  ASSERT_TRUE(engine.stamp(file, "NEW", 2).has_stamp());
  const numerel::ResponseWrapper saved = engine.save();
  ASSERT_TRUE(saved.has_save()) << saved.DebugString();
  // The torn bytes are gone: the new update follows the original bytes.
  const std::string now = read_file(file);
  EXPECT_TRUE(now.starts_with(original + std::string(server::kEndOfRevisionMarker)));
  EXPECT_EQ(markers_in(file), 1u);
  EXPECT_NE(page_text(file, 2).find("NEW0002"), std::string::npos);
  EXPECT_TRUE(qpdf_checks_clean(file));
}

// What the engine's system calls (`strace -f -y`) show of a save: when its document's sync
// returned, and where each write on the socket (a reply) went out. Threads interrupt each other:
// "{thread} fdatasync({fd}<{path}> <unfinished ...>", then "{thread} <... fdatasync resumed>) = 0".
struct SyncTrace {
  std::optional<std::size_t> synced;
  std::vector<std::size_t> replies;
};

SyncTrace read_sync_trace(const std::string& text, const fs::path& document) {
  const auto succeeded = [](const std::string& line) { return line.ends_with("= 0"); };
  SyncTrace trace;
  std::istringstream lines(text);
  std::string syncing_thread;
  std::size_t at = 0;
  for (std::string line; std::getline(lines, line); ++at) {
    // The thread's number is padded to a width of its own.
    const std::size_t space = line.find(' ');
    const std::string thread = line.substr(0, space);
    const std::string call = line.substr(std::min(line.find_first_not_of(' ', space), line.size()));
    if (call.starts_with("fdatasync(") && call.find(document.string() + ">") != std::string::npos) {
      if (succeeded(line)) trace.synced = trace.synced.value_or(at);
      if (line.ends_with("<unfinished ...>")) syncing_thread = thread;
    }
    if (thread == syncing_thread && call.starts_with("<... fdatasync resumed>") && succeeded(line))
      trace.synced = trace.synced.value_or(at);
    if (call.find("socket:[") != std::string::npos) trace.replies.push_back(at);
  }
  return trace;
}

// "Saved" is answered only once the document's update is on the disk: in the engine's own
// system calls, the document's sync returns before the reply is written.
TEST_F(DocumentLock, ASaveIsAnsweredOnlyOnceItsDocumentIsSynced) {
  const fs::path trace = dir / "trace";
  Engine engine(dir / "engine", data,
                {"strace", "-f", "-qq", "-y", "-o", trace.string(), "-e",
                 "trace=fdatasync,write,sendmsg,sendto"});
  ASSERT_TRUE(engine.connected());
  ASSERT_TRUE(engine.stamp(file, "DSK", 2).has_stamp());
  ASSERT_TRUE(engine.save().has_save());
  engine.stop();

  const SyncTrace seen = read_sync_trace(read_file(trace), file);
  // The stamp's reply, then the save's.
  ASSERT_EQ(seen.replies.size(), 2u) << read_file(trace);
  ASSERT_TRUE(seen.synced) << read_file(trace);
  EXPECT_LT(*seen.synced, seen.replies[1]) << read_file(trace);
}

// A request sent behind a save, before its reply, is answered after it: the save's reply still
// leaves only once its document is on the disk, and the stamp behind it is made and answered.
TEST_F(DocumentLock, ARequestBehindASaveIsAnsweredAfterTheSavesSync) {
  const fs::path trace = dir / "trace";
  const fs::path second = dir / "second.pdf";
  fs::copy_file(file, second);
  Engine engine(dir / "engine", data,
                {"strace", "-f", "-qq", "-y", "-o", trace.string(), "-e",
                 "trace=fdatasync,write,sendmsg,sendto"});
  ASSERT_TRUE(engine.connected());
  ASSERT_TRUE(engine.stamp(file, "ONE", 2).has_stamp());
  const auto [saved, stamped] = engine.save_then_stamp(second, "TWO");
  EXPECT_TRUE(saved.has_save()) << saved.DebugString();
  EXPECT_EQ(stamped.stamp().page_stamped_count(), 1u) << stamped.DebugString();
  engine.stop();

  const SyncTrace seen = read_sync_trace(read_file(trace), file);
  // The first stamp's reply, the save's, then the second stamp's.
  ASSERT_EQ(seen.replies.size(), 3u) << read_file(trace);
  ASSERT_TRUE(seen.synced) << read_file(trace);
  EXPECT_LT(*seen.synced, seen.replies[1]) << "the save was answered before its sync";
  EXPECT_NE(page_text(file, 1).find("ONE0001"), std::string::npos);
  EXPECT_TRUE(qpdf_checks_clean(file));
}

}  // namespace
}  // namespace numerengine::testing
