// An update cut short by the writer's death is taken back by the next opener, and only then.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "cos/update_journal.hpp"
#include "save_fixtures.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

namespace quirepdf::cos {
namespace {

using numerel_test::folder_entries;
using quirepdf::testing::read_file;
using quirepdf::testing::run_tool_capturing;
using quirepdf::testing::small_pdf;
using quirepdf::testing::TempDir;

int qpdf_check(const std::filesystem::path& file) {
  return run_tool_capturing({"qpdf", "--check", file.string()}).exit_status;
}

bool journal_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Begins a journal for `path` of an update that begins with `opening`, and lets it go as a
// writer that died would: unlocked, on disk.
void leave_dead_writers_journal(const std::filesystem::path& path, std::uint64_t length,
                                std::string_view opening) {
  auto file = platform::File::open_document(path);
  ASSERT_TRUE(file.has_value());
  auto journal = UpdateJournal::begin(path, *file, length, opening);
  ASSERT_TRUE(journal.has_value() && journal->has_value());
}

// Makes a file at the journal's name as our own writer makes it (mode 0600), holding `text`.
void leave_journal_text(const std::filesystem::path& path, std::string_view text) {
  auto made = platform::File::create_new(update_journal_path(path), 0600);
  ASSERT_TRUE(made.has_value());
  ASSERT_TRUE(made->write_all(text).has_value());
}

std::string this_host() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// What an opener of the document does first.
void recover(const std::filesystem::path& path) {
  auto document = platform::File::open_document(path);
  ASSERT_TRUE(document.has_value());
  recover_interrupted_update(path, *document);
}

// Saves a change of 200 KB that the system cuts short once the file grew by `room` bytes.
int save_and_die_after(const std::filesystem::path& path, std::size_t room) {
  return quirepdf::testing::save_and_die_after(path, room, [](Document& document) {
    document.add_object(Object::parens_string(std::string(200'000, 'x')));
  });
}

TEST(UpdateJournal, AnAppendCutShortByTheWritersDeathIsTakenBackByTheNextOpener) {
  TempDir dir;
  const auto path = dir.write("cut short.pdf", small_pdf());
  const int status = save_and_die_after(path, 10'000);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

  // What the dead writer left: a torn file that no reader takes, and its journal.
  ASSERT_GT(std::filesystem::file_size(path), small_pdf().size());
  EXPECT_NE(qpdf_check(path), 0);
  EXPECT_TRUE(journal_exists(update_journal_path(path)));

  auto reopened = Document::open(path);
  ASSERT_TRUE(reopened.has_value()) << reopened.error().text();
  EXPECT_EQ(read_file(path), small_pdf());
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"cut short.pdf"});

  // The document is saved as usual afterwards.
  reopened->add_object(Object::parens_string("saved"));
  auto rng = boxed_thread_rng();
  ASSERT_TRUE(save_changes(*reopened, "\n", *rng).has_value());
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"cut short.pdf"});
}

// A writer at work holds its journal locked: the opener leaves the growing file alone, and the
// writer's own save is refused while another's journal is there.
TEST(UpdateJournal, AJournalWhoseWriterLivesIsLeftAlone) {
  TempDir dir;
  const auto path = dir.write("busy.pdf", small_pdf());
  auto writer = platform::File::open_document(path);
  ASSERT_TRUE(writer.has_value());
  auto journal = UpdateJournal::begin(path, *writer, small_pdf().size(), "half an update");
  ASSERT_TRUE(journal.has_value() && journal->has_value());
  ASSERT_TRUE(writer->seek(0, SEEK_END).has_value());
  ASSERT_TRUE(writer->write_all("half an upd").has_value());

  recover(path);
  EXPECT_EQ(read_file(path), small_pdf() + "half an upd");

  auto other = Document::open(path);
  ASSERT_TRUE(other.has_value());
  other->update_object(2, 0, Object::parens_string("second writer"), {});
  auto rng = boxed_thread_rng();
  auto refused = save_changes(*other, "\n", *rng);
  ASSERT_FALSE(refused.has_value());
  const auto* io = refused.error().find<platform::IoError>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->kind(), platform::IoErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(path), small_pdf() + "half an upd");

  std::move(**journal).end();
  EXPECT_FALSE(journal_exists(update_journal_path(path)));
  recover(path);
  EXPECT_EQ(read_file(path), small_pdf() + "half an upd");
}

// A dead writer's journal and its torn bytes, then a whole update saved on top of them through
// another name (which does not see the journal).
void torn_then_saved_whole(const std::filesystem::path& path) {
  leave_dead_writers_journal(path, small_pdf().size(), "1 0 obj <</Torn");
  std::ofstream(path, std::ios::binary | std::ios::app) << "1 0 obj <</Torn";
  const auto link = path.parent_path() / "link.pdf";
  std::filesystem::create_symlink(path.filename(), link);
  auto document = Document::open(link);
  ASSERT_TRUE(document.has_value());
  document->add_object(Object::parens_string("saved whole"));
  auto rng = boxed_thread_rng();
  ASSERT_TRUE(save_changes(*document, "\n", *rng).has_value());
  std::filesystem::remove(link);
}

// Journals left behind that must not cut the document: each is removed, the document untouched.
TEST(UpdateJournal, AJournalThatDoesNotFitTheDocumentIsRemovedWithoutCutting) {
  struct Case {
    const char* name;
    // Leaves a journal for `path` as a writer that died would, or as something else would.
    std::function<void(const std::filesystem::path& path)> leave;
  };
  const Case cases[] = {
      {"longer than the document",
       [](const std::filesystem::path& path) {
         leave_dead_writers_journal(path, small_pdf().size() + 100, "1 0 obj");
       }},
      {"another file now at the name",
       [](const std::filesystem::path& path) {
         leave_dead_writers_journal(path, 4, "1 0 obj");
         const auto replacement = path.parent_path() / "replacement";
         std::ofstream(replacement, std::ios::binary) << small_pdf() << "%% trailing";
         std::filesystem::rename(replacement, path);
       }},
      {"followed by a whole update saved through another name",
       [](const std::filesystem::path& path) { torn_then_saved_whole(path); }},
      {"followed by a whole update, then by bytes that another cut-short update left",
       [](const std::filesystem::path& path) {
         torn_then_saved_whole(path);
         std::ofstream(path, std::ios::binary | std::ios::app) << "\n9 0 obj <</Torn";
       }},
      {"ended by its writer while moved away, then put back before torn bytes",
       [](const std::filesystem::path& path) {
         auto file = platform::File::open_document(path);
         ASSERT_TRUE(file.has_value());
         auto journal = UpdateJournal::begin(path, *file, small_pdf().size(), "1 0 obj <</Torn");
         ASSERT_TRUE(journal.has_value() && journal->has_value());
         const auto moved = path.parent_path() / "moved";
         std::filesystem::rename(update_journal_path(path), moved);
         std::move(**journal).end();
         std::filesystem::rename(moved, update_journal_path(path));
         std::ofstream(path, std::ios::binary | std::ios::app) << "1 0 obj <</Torn";
       }},
      {"followed by bytes that are not its update",
       [](const std::filesystem::path& path) {
         leave_dead_writers_journal(path, small_pdf().size() - 6, "1 0 obj");
         std::ofstream(path, std::ios::binary | std::ios::app) << "% a note\n";
       }},
      {"whose update was whole, with a comment and NUL padding behind it",
       [](const std::filesystem::path& path) {
         const std::string pdf = small_pdf();
         const std::size_t body = pdf.find("1 0 obj");
         ASSERT_NE(body, std::string::npos);
         leave_dead_writers_journal(path, body, pdf.substr(body, 40));
         std::ofstream(path, std::ios::binary | std::ios::app) << "% written by another tool\n"
                                                               << std::string(64, '\0');
       }},
      {"empty: the writer died before writing it",
       [](const std::filesystem::path& path) { leave_journal_text(path, ""); }},
      {"not a journal",
       [](const std::filesystem::path& path) {
         leave_journal_text(path, "quirepdf update journal\nlength 4\n");
       }},
      {"of an older writer, which recorded no opening",
       [](const std::filesystem::path& path) {
         struct stat info {};
         ASSERT_EQ(::stat(path.c_str(), &info), 0);
         leave_journal_text(path,
                            fmt::format("quirepdf update journal\nlength {}\ndevice {}\n"
                                        "inode {}\nhost {}\n",
                                        small_pdf().size(), info.st_dev, info.st_ino, this_host()));
         std::ofstream(path, std::ios::binary | std::ios::app) << "1 0 obj <</Torn";
       }},
      {"of an earlier version, with its update's opening, before torn bytes",
       [](const std::filesystem::path& path) {
         struct stat info {};
         ASSERT_EQ(::stat(path.c_str(), &info), 0);
         leave_journal_text(path,
                            fmt::format("quirepdf update journal\nlength {}\ndevice {}\n"
                                        "inode {}\nopening 31203020\nhost {}\n",
                                        small_pdf().size(), info.st_dev, info.st_ino, this_host()));
         std::ofstream(path, std::ios::binary | std::ios::app) << "1 0 obj <</Torn";
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    const auto path = dir.write("doc.pdf", small_pdf());
    test.leave(path);
    ASSERT_TRUE(journal_exists(update_journal_path(path)));
    const std::string before = read_file(path);
    auto opened = Document::open(path);
    EXPECT_TRUE(opened.has_value());
    EXPECT_EQ(read_file(path), before);
    EXPECT_FALSE(journal_exists(update_journal_path(path)));
    EXPECT_EQ(qpdf_check(path), 0);
  }
}

// Locks on a shared folder may not reach from one machine to another: a journal that another
// machine wrote is left to it, and the document is not cut.
TEST(UpdateJournal, AnotherMachinesJournalIsLeftToIt) {
  TempDir dir;
  const auto path = dir.write("shared.pdf", small_pdf());
  leave_dead_writers_journal(path, small_pdf().size(), "half an update");
  std::ofstream(path, std::ios::binary | std::ios::app) << "half an upd";
  const auto journal = update_journal_path(path);
  std::string text = read_file(journal);
  const std::size_t host = text.find("\nhost ");
  ASSERT_NE(host, std::string::npos) << text;
  text = text.substr(0, host) + "\nhost another-machine\n";
  std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;

  recover(path);
  EXPECT_EQ(read_file(path), small_pdf() + "half an upd");
  EXPECT_TRUE(journal_exists(journal));
}

// Where no journal can be made beside the document, it is saved as before.
TEST(UpdateJournal, ADocumentWhoseJournalCannotBeMadeIsSavedWithoutOne) {
  TempDir dir;
  // ".{name}.save-journal" is longer than a file name may be.
  const std::string name = std::string(240, 'n') + ".pdf";
  const auto path = dir.write(name, small_pdf());
  auto document = Document::open(path);
  ASSERT_TRUE(document.has_value());
  document->add_object(Object::parens_string("saved"));
  auto rng = boxed_thread_rng();
  ASSERT_TRUE(save_changes(*document, "\n", *rng).has_value());
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{name});
}

// Beside a document in a folder that others may write, its journal's name may hold anything.
// What is not a journal of ours (a regular file of this user, mode 0600, one name) is never
// read, cut by or removed, and the save goes on without a journal.
TEST(UpdateJournal, WhatIsNotOursAtTheJournalsNameIsLeftAloneAndTheSaveGoesOn) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& journal, const std::filesystem::path& path)>
        make;
  };
  const Case cases[] = {
      {"a FIFO",
       [](const std::filesystem::path& journal, const std::filesystem::path&) {
         ASSERT_EQ(::mkfifo(journal.c_str(), 0666), 0);
       }},
      {"a folder",
       [](const std::filesystem::path& journal, const std::filesystem::path&) {
         std::filesystem::create_directory(journal);
       }},
      {"a link to a journal",
       [](const std::filesystem::path& journal, const std::filesystem::path& path) {
         const auto elsewhere = path.parent_path() / "elsewhere.pdf";
         std::filesystem::copy_file(path, elsewhere);
         leave_dead_writers_journal(elsewhere, 0, "%PDF");
         std::filesystem::create_symlink(update_journal_path(elsewhere), journal);
       }},
      {"a journal that others may read, naming the document",
       [](const std::filesystem::path& journal, const std::filesystem::path& path) {
         leave_dead_writers_journal(path, 0, "%PDF");
         ASSERT_EQ(::chmod(journal.c_str(), 0644), 0);
       }},
      {"a journal of two names",
       [](const std::filesystem::path& journal, const std::filesystem::path& path) {
         leave_dead_writers_journal(path, 0, "%PDF");
         std::filesystem::create_hard_link(journal, path.parent_path() / "second name");
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    const auto path = dir.write("doc.pdf", small_pdf());
    const auto journal = update_journal_path(path);
    test.make(journal, path);
    struct stat made {};
    ASSERT_EQ(::lstat(journal.c_str(), &made), 0);
    const auto entries = folder_entries(dir.path());

    auto document = Document::open(path);
    ASSERT_TRUE(document.has_value()) << document.error().text();
    EXPECT_EQ(read_file(path), small_pdf());
    document->add_object(Object::parens_string("saved beside it"));
    auto rng = boxed_thread_rng();
    auto saved = save_changes(*document, "\n", *rng);
    ASSERT_TRUE(saved.has_value()) << saved.error().text();
    EXPECT_EQ(qpdf_check(path), 0);
    EXPECT_TRUE(read_file(path).starts_with(small_pdf()));

    struct stat after {};
    ASSERT_EQ(::lstat(journal.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, made.st_ino);
    EXPECT_EQ(after.st_mode, made.st_mode);
    EXPECT_EQ(folder_entries(dir.path()), entries);
  }
}

}  // namespace
}  // namespace quirepdf::cos
