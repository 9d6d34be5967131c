// A journal speaks only for the save that wrote it. One that outlived its save (moved away while
// the save ran) and is put back later, after a later save was cut short or while one runs, cuts
// no finished update; a cut-short update is still taken back by its own journal.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "cos/update_journal.hpp"
#include "numerel_test/local_users.hpp"
#include "pdf_builder.hpp"
#include "save_fixtures.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

namespace quirepdf::cos {
namespace {

using numerel_test::folder_entries;
using quirepdf::testing::PdfBuilder;
using quirepdf::testing::read_file;
using quirepdf::testing::run_tool_capturing;
using quirepdf::testing::TempDir;

int qpdf_check(const std::filesystem::path& file) {
  return run_tool_capturing({"qpdf", "--check", file.string()}).exit_status;
}

bool journal_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A document of one page that shows "original"; the page's content stream is object 4.
std::string one_page_pdf() {
  const std::string content = "BT /F1 24 Tf 72 700 Td (original) Tj ET";
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>")
      .object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .object(3,
              "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
              "/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>>")
      .object(4, fmt::format("<</Length {}>>\nstream\n{}\nendstream", content.size(), content));
  const auto xref = pdf.classic_xref("/Size 5/Root 1 0 R");
  return pdf.startxref(xref).bytes();
}

// Makes the page show `text` instead, with `padding` bytes of comment making the update long.
void stamp_page(Document& document, std::string_view text, std::size_t padding = 0) {
  const std::string data =
      fmt::format("BT /F1 24 Tf 72 700 Td ({}) Tj ET\n%{}\n", text, std::string(padding, 'x'));
  document.update_object(
      4, 0,
      Object(Stream{Dictionary{{Name("Length"), Object::number(static_cast<double>(data.size()))}},
                    StreamSource::in_memory(data)}),
      {});
}

// What the attacker does to one save: `step`, once `step_after` bytes of its update reached the
// file (with 0, just before the first; its journal is on disk by then), and a full disk that
// takes no more than `room` bytes of it.
struct Attack {
  std::function<void()> step;
  std::uint64_t step_after = 0;
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
};

// The document's file as a save under attack sees it.
class AttackedFile final : public ReadWriteSeek {
 public:
  AttackedFile(platform::File file, Attack attack)
      : file_(std::move(file)), attack_(std::move(attack)) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    return file_.read(buffer);
  }
  std::expected<std::size_t, platform::IoError> write(std::string_view bytes) override {
    if (attack_.step && written_ >= attack_.step_after) std::exchange(attack_.step, nullptr)();
    if (written_ >= attack_.room)
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::Other, "No space left on device"));
    // A piece at a time, as a disk may take it, so that the attack finds a write in mid-update
    // however large the writer's buffer.
    auto written =
        file_.write(bytes.substr(0, std::min<std::uint64_t>(attack_.room - written_, kPiece)));
    if (written) written_ += *written;
    return written;
  }
  std::expected<std::uint64_t, platform::IoError> seek(SeekFrom from,
                                                       std::int64_t offset) override {
    return file_.seek(from, offset);
  }
  std::expected<void, platform::IoError> flush() override { return file_.flush(); }
  std::expected<void, platform::IoError> set_len(std::uint64_t length) override {
    return file_.set_len(length);
  }
  std::expected<void, platform::IoError> sync() override { return file_.sync(); }
  bool wants_buffer() const override { return true; }
  const platform::File* disk_file() const override { return file_.disk_file(); }

 private:
  static constexpr std::uint64_t kPiece = 4096;

  FileReadWriteSeek file_;
  Attack attack_;
  std::uint64_t written_ = 0;
};

// Stamps `text` (with `padding`, as stamp_page) and saves it in place under `attack`.
platform::Result<void> save_attacked(const std::filesystem::path& path, std::string_view text,
                                     Attack attack, std::size_t padding = 0) {
  auto file = platform::File::open_document(path);
  if (!file) return platform::fail(std::move(file.error()));
  auto attacked =
      Document::load(std::make_unique<AttackedFile>(std::move(*file), std::move(attack)), path);
  if (!attacked) return std::unexpected(std::move(attacked.error()));
  stamp_page(*attacked, text, padding);
  auto rng = boxed_thread_rng();
  return save_changes(*attacked, "\n%marker\n", *rng);
}

// Stamps `text` and saves it in place.
platform::Result<void> save_stamp(const std::filesystem::path& path, std::string_view text) {
  return save_attacked(path, text, {});
}

// Stamps `text` with a long update and saves it, cut short by the system once the file grew by
// `room` bytes. True when the save died so.
bool save_cut_short(const std::filesystem::path& path, std::string_view text, std::size_t room) {
  const int status = quirepdf::testing::save_and_die_after(
      path, room, [text](Document& document) { stamp_page(document, text, 200'000); });
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

std::string page_text(const std::filesystem::path& file) {
  return run_tool_capturing({"pdftotext", file.string(), "-"}).out;
}

// The two sides of a team folder: the document's owner, who saves it, and another member of the
// folder's group, who moves the owner's journals about. Without users made for the test both are
// this process. Switching sides changes the effective user and groups, which takes root.
struct Side {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

class Sides {
 public:
  Sides() = default;
  Sides(Side owner, Side other) : owner_(std::move(owner)), other_(std::move(other)) {}
  bool owner() const { return become(owner_); }
  bool other() const { return become(other_); }
  // The other side renames `from` to `to`; true when that worked.
  bool move(const std::filesystem::path& from, const std::filesystem::path& to) const {
    const bool moved = other() && ::rename(from.c_str(), to.c_str()) == 0;
    return owner() && moved;
  }

 private:
  static bool become(const std::optional<Side>& side) {
    if (!side) return true;
    return ::seteuid(0) == 0 && ::setgroups(side->groups.size(), side->groups.data()) == 0 &&
           ::setegid(side->gid) == 0 && ::seteuid(side->uid) == 0;
  }
  std::optional<Side> owner_;
  std::optional<Side> other_;
};

// How a journal of the owner's outlives its save: the other side moves it to `kept` while the
// save runs, so the save's own removal misses it. Leaves the document ending with a finished
// update; gives what went wrong, or nothing.
struct StaleJournalCase {
  const char* name;
  const char* kept_stamp;  // what the finished update shows
  std::function<std::string(const std::filesystem::path& path, const std::filesystem::path& kept,
                            const Sides& sides)>
      make;
};

std::vector<StaleJournalCase> stale_journal_cases() {
  return {
      {"of a save that finished", "STAMP ONE",
       [](const std::filesystem::path& path, const std::filesystem::path& kept,
          const Sides& sides) {
         bool moved = false;
         auto saved = save_attacked(path, "STAMP ONE",
                                    {[&] { moved = sides.move(update_journal_path(path), kept); }});
         if (!saved) return "the save failed: " + saved.error().text();
         return moved ? std::string() : "the journal could not be moved";
       }},
      {"of a save cut back on a full disk, the same stamp saved whole after it", "STAMP TWO",
       [](const std::filesystem::path& path, const std::filesystem::path& kept,
          const Sides& sides) {
         bool moved = false;
         auto failed =
             save_attacked(path, "STAMP TWO",
                           {[&] { moved = sides.move(update_journal_path(path), kept); }, 0, 100});
         if (failed || !moved) return std::string("the save on a full disk went otherwise");
         if (read_file(path) != one_page_pdf())
           return std::string("the failed save was not cut back");
         auto saved = save_stamp(path, "STAMP TWO");
         return saved ? std::string() : "the second try failed: " + saved.error().text();
       }},
  };
}

// The attack on a cut-short save: a save cut short at a write after `test` left a stale
// journal; the other side moves the cut-short save's journal aside and puts the stale one at the
// journal's name; the owner opens the document. Then the cut-short save's own journal comes back
// and the owner opens it again. Gives what went wrong, or nothing.
std::string replay_after_cut_short(const StaleJournalCase& test, const std::filesystem::path& path,
                                   const Sides& sides) {
  const auto journal = update_journal_path(path);
  const auto kept = path.parent_path() / "kept";
  const auto aside = path.parent_path() / "aside";
  if (!sides.owner()) return "cannot act as the owner";
  if (auto made = test.make(path, kept, sides); !made.empty()) return made;
  const std::string finished = read_file(path);
  if (!save_cut_short(path, "STAMP CUT", 10'000)) return "the save was not cut short";
  if (!sides.move(journal, aside) || !sides.move(kept, journal)) return "cannot swap the journals";

  (void)Document::open(path);
  const std::string opened = read_file(path);
  if (!opened.starts_with(finished))
    return fmt::format("the finished update was cut: {} of its {} bytes left", opened.size(),
                       finished.size());
  if (opened.size() == finished.size())
    return "a journal not its own took the cut-short update back";
  if (journal_exists(journal)) return "the stale journal stayed at the journal's name";

  if (!sides.move(aside, journal)) return "cannot put the cut-short save's journal back";
  (void)Document::open(path);
  if (read_file(path) != finished) return "its own journal did not take the cut-short update back";
  if (journal_exists(journal)) return "the cut-short save's journal stayed";
  return {};
}

// The attack on a second opener: while a later save is half written, the other side moves its
// journal aside and puts back the kept journal of a save that finished, and another opener of
// the document comes in just then. Both updates stay whole; the later save's journal, which
// ended with it, cuts nothing either when it is put back. Gives what went wrong, or nothing.
std::string replay_while_saving(const std::filesystem::path& path, const Sides& sides) {
  const auto journal = update_journal_path(path);
  const auto kept = path.parent_path() / "kept";
  const auto aside = path.parent_path() / "aside";
  if (!sides.owner()) return "cannot act as the owner";
  if (auto made = stale_journal_cases().front().make(path, kept, sides); !made.empty()) return made;
  const std::string finished = read_file(path);
  bool swapped = false;
  std::string seen;
  const auto step = [&] {
    swapped = sides.move(journal, aside) && sides.move(kept, journal);
    (void)Document::open(path);
    seen = read_file(path);
  };
  auto saved = save_attacked(path, "STAMP TWO", {step, 1}, 20'000);
  if (!saved || !swapped) return "the later save went otherwise";
  if (!seen.starts_with(finished)) return "the second opener cut the finished update";
  const std::string both = read_file(path);
  if (!both.starts_with(finished)) return "the finished update was overwritten";

  if (!sides.move(aside, journal)) return "cannot put the later save's journal back";
  (void)Document::open(path);
  if (read_file(path) != both) return "the later save's own journal cut it after it ended";
  if (journal_exists(journal)) return "the later save's journal stayed";
  return {};
}

// One attack from start to end on the document at `path`, which ends showing `stamp`.
struct Scenario {
  std::string name;
  const char* stamp;
  std::function<std::string(const std::filesystem::path& path, const Sides& sides)> run;
};

std::vector<Scenario> scenarios() {
  std::vector<Scenario> all;
  for (const StaleJournalCase& test : stale_journal_cases())
    all.push_back({std::string("after a save cut short, a journal ") + test.name, test.kept_stamp,
                   [test](const std::filesystem::path& path, const Sides& sides) {
                     return replay_after_cut_short(test, path, sides);
                   }});
  all.push_back({"while a later save runs, a journal of a save that finished", "STAMP TWO",
                 replay_while_saving});
  return all;
}

// Runs `body` in a child process and gives what it gives.
std::string in_child(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::string result = body();
    (void)!::write(pipe_ends[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string result;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    result += fmt::format(" (child ended {})", status);
  return result;
}

// A journal moved away while its save ran outlives it. Put back at its name after a later save
// was cut short, or while a later save runs, it cuts nothing: the document keeps its finished
// updates, and a cut-short update is taken back only by its own journal.
TEST(StaleJournal, AJournalPutBackAfterItsSaveEndedCutsNoFinishedUpdate) {
  for (const Scenario& test : scenarios()) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    const auto path = dir.write("doc.pdf", one_page_pdf());
    EXPECT_EQ(test.run(path, Sides()), "");
    EXPECT_EQ(qpdf_check(path), 0);
    EXPECT_NE(page_text(path).find(test.stamp), std::string::npos) << page_text(path);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"doc.pdf"});
  }
}

// The same with two real users: the owner's document in a team folder (setgid, 2775), and
// another member of the team moving the owner's journals.
TEST(StaleJournal, AJournalPutBackByAnotherMemberOfTheTeamCutsNoFinishedUpdate) {
  auto team = numerel_test::LocalGroup::create("team");
  if (!team) GTEST_SKIP() << "needs root to make two users";
  auto owner = numerel_test::LocalUser::create("owner", &*team);
  auto other = numerel_test::LocalUser::create("other", &*team);
  ASSERT_TRUE(owner && other);
  const Sides sides({owner->uid(), owner->gid(), {owner->gid(), team->gid()}},
                    {other->uid(), other->gid(), {other->gid(), team->gid()}});
  for (const Scenario& test : scenarios()) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    const auto folder = dir.path() / "team";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, team->gid()), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    const auto path = dir.write("team/doc.pdf", one_page_pdf());
    ASSERT_EQ(::chown(path.c_str(), owner->uid(), owner->gid()), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    EXPECT_EQ(in_child([&] { return test.run(path, sides); }), "");
    EXPECT_EQ(qpdf_check(path), 0);
    EXPECT_NE(page_text(path).find(test.stamp), std::string::npos) << page_text(path);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"doc.pdf"});
  }
}

}  // namespace
}  // namespace quirepdf::cos
