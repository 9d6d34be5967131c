/*
 * Tests for saving a document: appending changes in place, cutting back a failed append, copying
 * when in-place writes are refused, removing a copy whose mode cannot be set, refusing read-only
 * files, and the name and copy helpers. FailingWrites wraps a real document file so that writes
 * fail with a chosen errno once a byte budget runs out, and load_failing loads a document over it.
 * A global switch makes the replacement fchmod fail. When the tests run as root, run_unprivileged
 * forks, drops to an unprivileged user, and reports the outcome as an exit code.
 */
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "cos/save.hpp"
#include "cos/whole_writes.hpp"
#include "pdf_builder.hpp"
#include "render.hpp"
#include "save_fixtures.hpp"
#include "temp_dir.hpp"

namespace {
// When not 0, fchmod fails with this errno, as it may where a file system refuses the bits.
int failing_fchmod_errno = 0;
}  // namespace

// Stands in for the C library's fchmod in this test program, so that a test can make it fail.
extern "C" int fchmod(int fd, mode_t mode) noexcept {
  // Like the C function on failure, sets errno and returns -1.
  if (failing_fchmod_errno != 0) {
    errno = failing_fchmod_errno;
    return -1;
  }
  // Goes straight to the system call, because calling fchmod here would call this definition
  // again.
  return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

namespace quirepdf::cos {
namespace {

using quirepdf::testing::read_file;
using quirepdf::testing::small_pdf;
using quirepdf::testing::TempDir;

// A document file whose writes fail with the given errno after `room` bytes.
class FailingWrites final : public ReadWriteSeek {
 public:
  // room is how many more bytes may be written before writes start failing.
  FailingWrites(std::unique_ptr<ReadWriteSeek> inner, int error_number, std::size_t room)
      : inner_(std::move(inner)), error_number_(error_number), room_(room) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    return inner_->read(buffer);
  }
  std::expected<std::size_t, platform::IoError> write(std::string_view bytes) override {
    // A write larger than the room left fails whole and writes nothing; with room 0 every
    // non-empty write fails, and with room 40 a 100-byte write fails at once.
    if (bytes.size() > room_) return std::unexpected(platform::IoError::from_errno(error_number_));
    room_ -= bytes.size();
    return inner_->write(bytes);
  }
  std::expected<std::uint64_t, platform::IoError> seek(SeekFrom from,
                                                       std::int64_t offset) override {
    return inner_->seek(from, offset);
  }
  std::expected<void, platform::IoError> flush() override { return inner_->flush(); }
  std::expected<void, platform::IoError> set_len(std::uint64_t length) override {
    return inner_->set_len(length);
  }
  std::expected<void, platform::IoError> sync() override { return inner_->sync(); }
  bool wants_buffer() const override { return true; }

 private:
  std::unique_ptr<ReadWriteSeek> inner_;
  int error_number_;
  std::size_t room_;
};

// The document keeps `path` as its path, so a save aims at that file while its writes pass through
// FailingWrites.
Document load_failing(const std::filesystem::path& path, int error_number, std::size_t room) {
  auto file = platform::File::open_document(path);
  EXPECT_TRUE(file.has_value());
  auto document =
      Document::load(std::make_unique<FailingWrites>(
                         std::make_unique<FileReadWriteSeek>(std::move(*file)), error_number, room),
                     path);
  EXPECT_TRUE(document.has_value());
  return std::move(*document);
}

TEST(SaveChanges, AppendsBehindTheSeparator) {
  TempDir dir;
  const auto path = dir.write("a.pdf", small_pdf());
  auto document = Document::open(path);
  ASSERT_TRUE(document.has_value());
  document->update_object(2, 0, Object::parens_string("changed"), {});
  auto rng = boxed_thread_rng();
  // The separator "\n%marker\n" is 9 bytes, the length checked right after the original bytes.
  ASSERT_TRUE(save_changes(*document, "\n%marker\n", *rng).has_value());
  const std::string saved = read_file(path);
  // The original bytes are still the prefix, so the save appended rather than rewrote.
  EXPECT_EQ(saved.substr(0, small_pdf().size()), small_pdf());
  EXPECT_EQ(saved.substr(small_pdf().size(), 9), "\n%marker\n");
  auto reopened = Document::open(path);
  EXPECT_EQ(display_rendered(*reopened->get_object({2, 0})), "(changed)");
  // The journal that covered the append is gone with it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveChanges, AFailedAppendIsCutBack) {
  TempDir dir;
  const auto path = dir.write("a.pdf", small_pdf());
  // A 40-byte budget is smaller than the update, which carries a 100-character string, so the
  // append fails partway with ENOSPC.
  Document document = load_failing(path, ENOSPC, 40);
  document.update_object(2, 0, Object::parens_string(std::string(100, 'x')), {});
  auto rng = boxed_thread_rng();
  auto saved = save_changes(document, "\n", *rng);
  ASSERT_FALSE(saved.has_value());
  // The first cause names the step that failed.
  EXPECT_EQ(saved.error().causes().front(), "write_changes");
  // Whatever part of the append reached the file was cut off, leaving the original bytes exactly.
  EXPECT_EQ(read_file(path), small_pdf());
  // The change is still there to be saved again.
  EXPECT_TRUE(document.cache().is_changed(2));
}

TEST(SaveChanges, PermissionDeniedTakesTheCopyRoad) {
  TempDir dir;
  // The space in the name checks that a path with a space goes through the copy road.
  const auto path = dir.write("copy me.pdf", small_pdf());
  // The copy keeps the permission bits, but not the set-id bits.
  ASSERT_EQ(::chmod(path.c_str(), 06640), 0);
  // EBADF is what writing to a file opened read-only gives.
  Document document = load_failing(path, EBADF, 0);
  document.update_object(2, 0, Object::parens_string("copied"), {});
  auto rng = boxed_thread_rng();
  auto saved = save_changes(document, "%sep\n", *rng);
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  EXPECT_EQ(document.path(), path);
  const std::string bytes = read_file(path);
  // The original bytes, then the 5-byte separator "%sep\n", then the update.
  EXPECT_EQ(bytes.substr(0, small_pdf().size() + 5), small_pdf() + "%sep\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Masking with 07777 keeps the set-id bits, so 0640 shows that the 06000 set on the original was
  // dropped.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Only the document is in the folder: the copy took its place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  auto reopened = Document::open(path);
  EXPECT_EQ(display_rendered(*reopened->get_object({2, 0})), "(copied)");
}

TEST(SaveChanges, ACopyThatCannotTakeItsModeIsRemoved) {
  TempDir dir;
  const auto path = dir.write("a.pdf", small_pdf());
  Document document = load_failing(path, EBADF, 0);
  document.update_object(2, 0, Object::parens_string("copied"), {});
  auto rng = boxed_thread_rng();
  // Set only around the save and reset right after, so the other tests get the real fchmod.
  failing_fchmod_errno = EIO;
  auto saved = save_changes(document, "\n", *rng);
  failing_fchmod_errno = 0;
  ASSERT_FALSE(saved.has_value());
  const auto causes = saved.error().causes();
  ASSERT_GE(causes.size(), 2u);
  // The second cause names the creation of the copy.
  EXPECT_TRUE(causes[1].starts_with("Create new file ")) << causes[1];
  EXPECT_EQ(read_file(path), small_pdf());
  // The copy was removed, leaving only the untouched original.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Runs `body` as an unprivileged user when the tests run as root, since root may write
// anything; returns the child's exit status.
int run_unprivileged(const std::filesystem::path& dir, const std::function<int()>& body) {
  // Without root the body runs in this process, and its return value stands for the exit status.
  if (::geteuid() != 0) return body();
  // Used both as user and as group id.
  const uid_t nobody = 65534;
  // Giving the files to that user lets the child open them, so the save reaches the permission
  // check instead of failing earlier.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    (void)::chown(entry.path().c_str(), nobody, nobody);
  (void)::chown(dir.c_str(), nobody, nobody);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is dropped first, because once the user id is dropped the process can no longer
    // change its group; 99 marks a failed drop.
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // 98 marks a child that did not exit normally, for example one killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Exit codes of the unprivileged save.
constexpr int kRefusedWithPermission = 0;
constexpr int kSaved = 1;
constexpr int kOtherFailure = 2;

// Gives kRefusedWithPermission only when the save fails with a PermissionDenied IoError whose
// first cause is the write-access check on `path`.
int save_expecting_refusal(const std::filesystem::path& path) {
  auto document = Document::open(path);
  if (!document) return kOtherFailure;
  document->update_object(2, 0, Object::parens_string("changed"), {});
  auto rng = boxed_thread_rng();
  auto saved = save_changes(*document, "\n", *rng);
  if (saved) return kSaved;
  // Null when no IoError is in the error's chain.
  const auto* io = saved.error().find<platform::IoError>();
  // The error names the check that refused, not a rename that never ran.
  const bool named = saved.error().causes().front() == "access(" + display_path(path) + ", W_OK)";
  return io != nullptr && io->kind() == platform::IoErrorKind::PermissionDenied && named
             ? kRefusedWithPermission
             : kOtherFailure;
}

// The first case has a read-only file in a writable folder, which a copy could still replace by
// renaming; the second also makes the folder read-only.
TEST(SaveChanges, ReadOnlyFilesAreNeverReplaced) {
  {
    TempDir dir;
    const auto path = dir.write("read-only.pdf", small_pdf());
    ::chmod(path.c_str(), 0444);
    EXPECT_EQ(run_unprivileged(dir.path(), [&] { return save_expecting_refusal(path); }),
              kRefusedWithPermission);
    EXPECT_EQ(read_file(path), small_pdf());
    // No copy or temporary file was left beside the document.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
  {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "locked");
    const auto path = dir.write("locked/file.pdf", small_pdf());
    ::chmod(path.c_str(), 0444);
    ::chmod((dir.path() / "locked").c_str(), 0555);
    EXPECT_EQ(run_unprivileged(dir.path(), [&] { return save_expecting_refusal(path); }),
              kRefusedWithPermission);
    EXPECT_EQ(read_file(path), small_pdf());
  }
}

TEST(SaveChanges, DocumentWithoutFile) {
  Document document = quirepdf::testing::load_memory(small_pdf());
  document.file().clear();
  auto rng = boxed_thread_rng();
  auto saved = save_changes(document, "", *rng);
  ASSERT_FALSE(saved.has_value());
  // The message is compared in full.
  EXPECT_EQ(saved.error().text(), "Call save() instead of save_changes() for new files.");
}

// True when `path` is `before`, ten characters of the random alphabet, then `after`.
bool is_temp_name(const std::filesystem::path& path, const std::string& before,
                  const std::string& after) {
  const std::string text = path.string();
  // For "/d/report-" plus 10 plus ".pdf", the length must be 10 + 10 + 4 = 24.
  if (text.size() != before.size() + 10 + after.size()) return false;
  if (!text.starts_with(before) || !text.ends_with(after)) return false;
  return text.substr(before.size(), 10).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") ==
         std::string::npos;
}

TEST(SaveHelpers, TemporaryNames) {
  auto rng = boxed_thread_rng();
  EXPECT_TRUE(is_temp_name(sibling_temp_path("/d/report.pdf", *rng), "/d/report-", ".pdf"));
  // Only the last extension stays after the random part.
  EXPECT_TRUE(is_temp_name(sibling_temp_path("/d/archive.tar.gz", *rng), "/d/archive.tar-", ".gz"));
  EXPECT_TRUE(is_temp_name(sibling_temp_path("/d/README", *rng), "/d/README-", ""));
  // A name that starts with a dot has no extension, so nothing follows the random part.
  EXPECT_TRUE(is_temp_name(sibling_temp_path("/d/.profile", *rng), "/d/.profile-", ""));
  // A trailing dot makes an empty extension, so the dot alone follows the random part.
  EXPECT_TRUE(is_temp_name(sibling_temp_path("/d/name.", *rng), "/d/name-", "."));
  // Every character is drawn: over many draws each one turns up.
  const std::string drawn = random_string(*rng, 2000);
  for (char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789"))
    EXPECT_NE(drawn.find(c), std::string::npos) << c;
  EXPECT_EQ(drawn.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
}

TEST(SaveHelpers, ExtensionsAndNames) {
  EXPECT_TRUE(is_supported_extension("jpe"));
  // The check is case-sensitive and does not trim spaces.
  EXPECT_FALSE(is_supported_extension("PDF"));
  EXPECT_FALSE(is_supported_extension("tif "));
  EXPECT_EQ(lowercase_extension("SCAN.TIFF"), "tiff");
  EXPECT_EQ(lowercase_extension("noext"), "");
  // Both slash and backslash count as separators; a trailing separator leaves an empty name.
  EXPECT_EQ(file_name_of("C:/docs\\scan.pdf"), "scan.pdf");
  EXPECT_EQ(file_name_of("C:/docs\\"), "");
  EXPECT_EQ(file_name_of("plain.pdf"), "plain.pdf");
}

TEST(SaveHelpers, CopyExact) {
  SliceReader reader("abcdef");
  MemoryReadWriteSeek out;
  // Copies exactly 4 bytes, leaving "ef" unread.
  ASSERT_TRUE(copy_exact(reader, out, 4).has_value());
  EXPECT_EQ(out.bytes(), "abcd");
  // Only 2 bytes remain, so asking for 5 fails with UnexpectedEof.
  auto short_read = copy_exact(reader, out, 5);
  ASSERT_FALSE(short_read.has_value());
  EXPECT_EQ(short_read.error().kind(), platform::IoErrorKind::UnexpectedEof);
  // The 2 bytes read before the end were still written to the output.
  EXPECT_EQ(out.bytes(), "abcdef");
  SliceReader empty("");
  // Copying zero bytes from an empty reader succeeds.
  EXPECT_TRUE(copy_exact(empty, out, 0).has_value());
}

}  // namespace
}  // namespace quirepdf::cos
