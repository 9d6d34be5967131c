// Undo by the end-of-revision marker: the file is cut back to the byte where its last marker
// begins (checked with cmp against the file as it was), gets back the name its rename line
// records, and is rebuilt by copying when it cannot be cut in place.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>

#include "engine_fixtures.hpp"
#include "platform/file.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/prefix_copy.hpp"
#include "server/undo_by_marker.hpp"
#include "server/undo_file.hpp"
#include "undo_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;
using server::kEndOfRevisionMarker;

const std::string kMarker(kEndOfRevisionMarker);

bool same_bytes(const fs::path& a, const fs::path& b) {
  return run_tool("cmp", {"-s", a.string(), b.string()}).exit_code == 0;
}

// The original (kept as "original.pdf.keep") and a stamped file "doc.pdf" behind `separator`,
// in a folder of their own inside a temporary one, so that the folder around stays observable.
struct Revised {
  TempDir outer;
  fs::path dir = outer / "documents";
  fs::path file = dir / "doc.pdf";
  fs::path original = dir / "original.pdf.keep";

  explicit Revised(std::string_view separator) {
    fs::create_directory(dir);
    qpdf_rewrite(simple_pdf(2), {}, file);
    fs::copy_file(file, original);
    append_revision(file, separator, "stamped");
  }
};

TEST(UndoByMarker, CutsBackToTheMarkerAndGivesBackTheRecordedName) {
  const struct {
    const char* name;
    std::string separator;
    std::optional<std::string> renamed_to;  // the file name the undo gives back
  } cases[] = {
      {"marker alone", kMarker, std::nullopt},
      {"rename line", kMarker + "% File Renamed: before.pdf\n", "before.pdf"},
      {"rename line without a name", kMarker + "% File Renamed: \n", std::nullopt},
      {"a prefix that is no rename line", kMarker + "% File renamed: before.pdf\n", std::nullopt},
      {"invalid UTF-8 in the name", kMarker + "% File Renamed: caf\xe9.pdf\n", "caf\xe9.pdf"},
      {"carriage return kept in the name", kMarker + "% File Renamed: dos.pdf\r\n", "dos.pdf\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Revised revised(c.separator);
    const auto reply = undo(revised.file);
    ASSERT_TRUE(reply) << reply.error().text();
    const fs::path restored = c.renamed_to ? revised.dir / *c.renamed_to : revised.file;
    EXPECT_EQ(new_path_of(*reply), c.renamed_to ? std::optional(restored) : std::nullopt);
    EXPECT_TRUE(same_bytes(restored, revised.original));
    if (c.renamed_to) {
      EXPECT_FALSE(fs::exists(revised.file));
    }
  }
}

TEST(UndoByMarker, RevisionsGoOneAtATimeAndThenThereIsNoHistory) {
  Revised revised(kMarker);
  const fs::path once = revised.dir / "once.pdf.keep";
  fs::copy_file(revised.file, once);
  append_revision(revised.file, kMarker, "stamped again");

  ASSERT_TRUE(undo(revised.file));
  EXPECT_TRUE(same_bytes(revised.file, once));
  ASSERT_TRUE(undo(revised.file));
  EXPECT_TRUE(same_bytes(revised.file, revised.original));

  const auto third = undo(revised.file);
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error().code(), numerel::NoUndoHistory);
  EXPECT_TRUE(same_bytes(revised.file, revised.original));
}

// The name comes from the file: anything but one free plain name in the file's own folder is
// refused before the file changes.
TEST(UndoByMarker, RecordedNamesThatLeaveTheFolderOrAreTakenAreRefused) {
  const struct {
    const char* name;
    std::string recorded;
    numerel::ErrorCode code;
  } cases[] = {
      {"parent folder", "../outside.pdf", numerel::Corrupt},
      {"absolute path", "/tmp/undo-absolute-target.pdf", numerel::Corrupt},
      {"sub folder", "sub/inner.pdf", numerel::Corrupt},
      {"dot", ".", numerel::Corrupt},
      {"dot dot", "..", numerel::Corrupt},
      {"NUL", std::string("a\0b.pdf", 7), numerel::Corrupt},
      {"longer than a file name may be", std::string(8300, 'n'), numerel::OtherIoError},
      {"taken by another file", "taken.pdf", numerel::OtherIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Revised revised(kMarker + "% File Renamed: " + c.recorded + "\n");
    fs::create_directory(revised.dir / "sub");
    write_file(revised.dir / "taken.pdf", "another document");
    const fs::path stamped = revised.dir / "stamped.pdf.keep";
    fs::copy_file(revised.file, stamped);
    const auto listing = folder_listing(revised.dir);
    const auto outer = folder_listing(revised.outer.path());

    const auto reply = undo(revised.file);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code(), c.code) << reply.error().text();
    EXPECT_TRUE(same_bytes(revised.file, stamped));
    EXPECT_EQ(read_file(revised.dir / "taken.pdf"), "another document");
    EXPECT_EQ(folder_listing(revised.dir), listing);
    EXPECT_TRUE(folder_listing(revised.dir / "sub").empty());
    EXPECT_EQ(folder_listing(revised.outer.path()), outer);
    EXPECT_FALSE(fs::exists("/tmp/undo-absolute-target.pdf"));
  }
}

TEST(UndoByMarker, ANameThatIsTheFileItselfIsNoRename) {
  Revised revised(kMarker + "% File Renamed: doc.pdf\n");
  const auto reply = undo(revised.file);
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_FALSE(reply->has_new_file_path());
  EXPECT_TRUE(same_bytes(revised.file, revised.original));
}

// A file that can only be read cannot be cut: its first bytes are copied into a new file.
TEST(UndoByMarker, AFileOpenedReadOnlyIsRebuiltByCopying) {
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "with a rename line" : "without");
    Revised revised(renamed ? kMarker + "% File Renamed: before.pdf\n" : kMarker);
    ASSERT_EQ(::chmod(revised.file.c_str(), 0640), 0);
    const std::size_t marker = read_file(revised.original).size();
    struct stat stamped {};
    ASSERT_EQ(::stat(revised.file.c_str(), &stamped), 0);

    auto opened = platform::File::open_read_only(revised.file);
    ASSERT_TRUE(opened);
    auto file = std::make_unique<quirepdf::cos::FileReadWriteSeek>(std::move(*opened));
    auto locked = quirepdf::durable::LockedDocument::take(file->file());
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->locked()) << "a file open for reading only is not locked";
    const auto reply = server::undo_by_marker(std::move(file), revised.file, marker, *locked);
    ASSERT_TRUE(reply) << reply.error().text();

    const fs::path restored = renamed ? revised.dir / "before.pdf" : revised.file;
    EXPECT_EQ(new_path_of(*reply), renamed ? std::optional(restored) : std::nullopt);
    EXPECT_TRUE(same_bytes(restored, revised.original));
    struct stat now {};
    ASSERT_EQ(::stat(restored.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, stamped.st_ino) << "a new file takes the place of the stamped one";
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    // Nothing else is left in the folder: no temporary copy, no stamped file under its name.
    EXPECT_EQ(folder_listing(revised.dir).size(), 2u);
  }
}

// The handler refuses a taken name before it copies; the copy itself still creates its file
// exclusively, for a name taken in between.
TEST(UndoByMarker, TheCopyNeverOverwritesAFileThatAppearedMeanwhile) {
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "to the recorded name" : "to a temporary name");
    Revised revised(kMarker);
    const std::string stamped = read_file(revised.file);
    write_file(revised.dir / "before.pdf", "arrived meanwhile");
    auto opened = platform::File::open_read_only(revised.file);
    ASSERT_TRUE(opened);
    quirepdf::cos::FileReadWriteSeek stamped_file(std::move(*opened));
    const auto restored = server::restore_prefix_by_copy(
        stamped_file, revised.file, read_file(revised.original).size() + 1000000,
        renamed ? std::optional(revised.dir / "before.pdf") : std::nullopt);
    ASSERT_FALSE(restored);
    // Renamed: the name is taken. Not renamed: the stamped file is shorter than asked for.
    EXPECT_EQ(restored.error().kind(), renamed ? platform::IoErrorKind::AlreadyExists
                                               : platform::IoErrorKind::UnexpectedEof);
    EXPECT_EQ(read_file(revised.dir / "before.pdf"), "arrived meanwhile");
    EXPECT_EQ(read_file(revised.file), stamped);
    EXPECT_EQ(folder_listing(revised.dir).size(), 3u) << "no partial copy is left";
  }
}

int undo_as_unprivileged(const char* file) {
  const auto reply = undo(file);
  if (!reply) return 10 + static_cast<int>(reply.error().code());
  return reply->has_new_file_path() ? 1 : 0;
}

// A file that its owner made read-only is not replaced by a copy, as its save is not: the undo
// fails with Permission and the file keeps its stamp, its mode and its place.
TEST(UndoByMarker, AReadOnlyFileIsRefusedAsItsSaveIs) {
  Revised revised(kMarker);
  const std::string stamped = read_file(revised.file);
  ASSERT_EQ(::chmod(revised.file.c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(::stat(revised.file.c_str(), &before), 0);
  const auto status =
      as_other_user(revised.outer.path(), undo_as_unprivileged, revised.file.c_str());
  if (!status) GTEST_SKIP() << "needs an unprivileged user to make a file read-only";
  EXPECT_EQ(*status, 10 + numerel::Permission);
  EXPECT_EQ(read_file(revised.file), stamped);
  struct stat now {};
  ASSERT_EQ(::stat(revised.file.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, before.st_ino) << "no copy took the file's place";
  EXPECT_EQ(now.st_mode & 07777, 0444u);
  EXPECT_EQ(folder_listing(revised.dir).size(), 2u);
}

// Nothing may be created in a folder that may not be written: the undo fails, nothing lost.
TEST(UndoByMarker, AReadOnlyFileInAReadOnlyFolderFailsWithPermission) {
  Revised revised(kMarker);
  const std::string stamped = read_file(revised.file);
  ASSERT_EQ(::chmod(revised.file.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(revised.dir.c_str(), 0555), 0);
  const auto status =
      as_other_user(revised.outer.path(), undo_as_unprivileged, revised.file.c_str());
  ::chmod(revised.dir.c_str(), 0755);
  if (!status) GTEST_SKIP() << "needs an unprivileged user to make a file read-only";
  EXPECT_EQ(*status, 10 + numerel::Permission);
  EXPECT_EQ(read_file(revised.file), stamped);
  EXPECT_EQ(folder_listing(revised.dir).size(), 2u);
}

TEST(UndoFile, RequestsThatNameNoPdfOrNoFile) {
  TempDir dir;
  write_file(dir / "notes.txt", "text");
  const struct {
    const char* name;
    std::optional<fs::path> path;
    numerel::ErrorCode code;
  } cases[] = {
      {"no path", std::nullopt, numerel::UnknownFileFormat},
      {"text file", dir / "notes.txt", numerel::UnknownFileFormat},
      {"pdf.bak", dir / "doc.pdf.bak", numerel::UnknownFileFormat},
      {"missing PDF", dir / "missing.pdf", numerel::NotFound},
      {"folder", dir.path() / "folder.pdf", numerel::Permission},
  };
  fs::create_directory(dir / "folder.pdf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = c.path ? undo(*c.path) : server::undo_file(numerel::UndoRequest());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code(), c.code);
  }
}

TEST(UndoFile, TheExtensionIsComparedInAnyCase) {
  TempDir dir;
  qpdf_rewrite(simple_pdf(1), {}, dir / "UPPER.PDF");
  const std::string before = read_file(dir / "UPPER.PDF");
  append_revision(dir / "UPPER.PDF", kMarker, "stamped");
  ASSERT_TRUE(undo(dir / "UPPER.PDF"));
  EXPECT_EQ(read_file(dir / "UPPER.PDF"), before);
}

}  // namespace
}  // namespace numerengine::testing
