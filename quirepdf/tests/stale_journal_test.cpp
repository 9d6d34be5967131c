// A journal speaks only for the save that wrote it, and only while nobody writes its file. A
// journal that outlived its save and turns up again (put back in the journal folder, with its
// state set back to begun), while a later save runs or after a later save was cut short, cuts
// no finished update; a cut-short update is still taken back by its own journal. A copy that
// takes the document's place is made under the document's lock alike.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "durable/journal_record.hpp"
#include "durable/journal_ring.hpp"
#include "cos/save.hpp"
#include "durable/update_journal.hpp"
#include "journal_entries.hpp"
#include "pdf_builder.hpp"
#include "save_fixtures.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

namespace quirepdf::cos {
namespace {

using namespace quirepdf::durable;

using numerel_test::folder_entries;
using quirepdf::testing::add_journal_entry;
using quirepdf::testing::journal_entries;
using quirepdf::testing::PdfBuilder;
using quirepdf::testing::qpdf_check;
using quirepdf::testing::read_file;
using quirepdf::testing::run_tool_capturing;
using quirepdf::testing::TempDir;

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

class StaleJournal : public ::testing::Test {
 protected:
  void SetUp() override { set_journal_folder(journals); }
  void TearDown() override { set_journal_folder({}); }

  // The journal of the save that `path` last had, as it would read had that save never ended,
  // put back in the journal file in an entry of its own.
  void put_back_finished_journal(const std::filesystem::path& path) {
    for (const auto& entry : journal_entries(journals)) {
      auto record = parse_journal_slot(entry.bytes);
      struct stat info {};
      if (!record || ::stat(path.c_str(), &info) != 0 || record->inode != info.st_ino) continue;
      record->ended = false;
      record->saved = false;
      add_journal_entry(journals, journal_slot_bytes(*record));
      return;
    }
    FAIL() << "no journal of the save was found";
  }

  TempDir dir;
  std::filesystem::path journals = dir.path() / "journals";
  std::filesystem::path path = [this] {
    std::filesystem::create_directory(dir.path() / "docs");
    return dir.write("docs/doc.pdf", one_page_pdf());
  }();
};

// A save cut short leaves its journal, which is hidden (ended) so that a later save lands
// behind the torn bytes. Put back while that later, long save runs, with another opener coming
// in just then, it would cut the running save: the save holds the file's lock, so nothing is
// cut. Afterwards the journal finds a whole update behind its length and cuts nothing either.
TEST_F(StaleJournal, AJournalPutBackWhileASaveRunsCutsNothing) {
  ASSERT_TRUE(save_cut_short(path, "STAMP CUT", 10'000));
  std::string stale;
  for (const auto& entry : journal_entries(journals)) {
    const auto record = parse_journal_slot(entry.bytes);
    if (!record || record->ended) continue;
    stale = entry.bytes;
    auto ended = *record;
    ended.ended = true;
    ASSERT_TRUE(
        quirepdf::testing::write_journal_entry(entry.file, entry.index, journal_slot_bytes(ended)));
  }
  ASSERT_FALSE(stale.empty());
  const std::string torn = read_file(path);
  std::string seen;
  const auto step = [&] {
    add_journal_entry(journals, stale);
    (void)Document::open(path);
    seen = read_file(path);
  };
  ASSERT_TRUE(save_attacked(path, "STAMP TWO", {step, 1}, 200'000).has_value());
  EXPECT_GT(seen.size(), torn.size()) << "the opener cut the running save";
  const std::string both = read_file(path);
  EXPECT_TRUE(both.starts_with(torn));

  ASSERT_TRUE(Document::open(path).has_value());
  EXPECT_EQ(read_file(path), both);
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_NE(page_text(path).find("STAMP TWO"), std::string::npos) << page_text(path);
  EXPECT_EQ(folder_entries(dir.path() / "docs"), std::vector<std::string>{"doc.pdf"});
}

// After a save cut short, the stale journal of the save before it lies beside the cut-short
// save's own: the stale one cuts nothing, the own one takes the cut-short update back.
TEST_F(StaleJournal, AJournalPutBackAfterASaveWasCutShortCutsOnlyTheTornUpdate) {
  ASSERT_TRUE(save_stamp(path, "STAMP ONE").has_value());
  const std::string finished = read_file(path);
  put_back_finished_journal(path);
  ASSERT_TRUE(save_cut_short(path, "STAMP CUT", 10'000));
  ASSERT_TRUE(Document::open(path).has_value());
  EXPECT_EQ(read_file(path), finished);
  EXPECT_NE(page_text(path).find("STAMP ONE"), std::string::npos) << page_text(path);
}

// The document's file, running `step` at the first read after it was armed.
class ReadStepFile final : public ReadWriteSeek {
 public:
  ReadStepFile(platform::File file, std::shared_ptr<std::function<void()>> step)
      : file_(std::move(file)), step_(std::move(step)) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    if (*step_) std::exchange(*step_, nullptr)();
    return file_.read(buffer);
  }
  std::expected<std::size_t, platform::IoError> write(std::string_view bytes) override {
    return file_.write(bytes);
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
  FileReadWriteSeek file_;
  std::shared_ptr<std::function<void()>> step_;
};

// A save that cannot write the document in place copies it and puts the copy in its place. A
// cut-short update's journal that turns up while the copy is made would have another opener
// cut the original under it: the original stays locked until the copy has taken its place, so
// nothing is cut, and the copy holds the original's bytes and the new update whole.
TEST_F(StaleJournal, AJournalPutBackWhileACopyIsMadeCutsNothing) {
  ASSERT_TRUE(save_cut_short(path, "STAMP CUT", 10'000));
  std::string stale;
  for (const auto& entry : std::filesystem::directory_iterator(journals)) {
    const std::string bytes = read_file(entry.path());
    const auto record = parse_journal_slot(bytes);
    if (!record || record->ended) continue;
    stale = bytes;
    auto ended = *record;
    ended.ended = true;
    std::ofstream(entry.path(), std::ios::binary) << journal_slot_bytes(ended);
  }
  ASSERT_FALSE(stale.empty());
  const std::string torn = read_file(path);

  auto step = std::make_shared<std::function<void()>>();
  auto file = platform::File::open_document(path);
  ASSERT_TRUE(file.has_value());
  auto document = Document::load(std::make_unique<ReadStepFile>(std::move(*file), step), path);
  ASSERT_TRUE(document.has_value());
  stamp_page(*document, "STAMP COPY", 200'000);
  std::string seen;
  *step = [&] {
    const auto put_back = journals / "99.journal";
    std::ofstream(put_back, std::ios::binary) << stale;
    ASSERT_EQ(::chmod(put_back.c_str(), 0600), 0);
    (void)Document::open(path);
    seen = read_file(path);
  };
  auto rng = boxed_thread_rng();
  ASSERT_TRUE(save_as(*document, "\n%marker\n", *rng).has_value());
  EXPECT_EQ(seen, torn) << "the opener cut the original while it was copied";
  EXPECT_TRUE(read_file(path).starts_with(torn));
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_NE(page_text(path).find("STAMP COPY"), std::string::npos) << page_text(path);
  EXPECT_EQ(folder_entries(dir.path() / "docs"), std::vector<std::string>{"doc.pdf"});
}

}  // namespace
}  // namespace quirepdf::cos
