// A journal names its machine and its document by what outlives a new host name and a file
// system that comes back under another device number, and never names a file that was only
// given the document's inode: a save cut short is taken back in the first two cases and
// another file is never cut in the last.
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <vector>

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

using quirepdf::testing::JournaledFolderTest;
using quirepdf::testing::qpdf_check;
using quirepdf::testing::read_file;
using quirepdf::testing::run_tool_capturing;
using quirepdf::testing::save_cut_short;
using quirepdf::testing::save_small_change;
using quirepdf::testing::small_pdf;
using quirepdf::testing::TempDir;

bool run(const std::vector<std::string>& arguments, std::string* out = nullptr) {
  const auto result = run_tool_capturing(arguments);
  if (out != nullptr) *out = result.out;
  if (result.exit_status != 0) ADD_FAILURE() << arguments.front() << ": " << result.err;
  return result.exit_status == 0;
}

// An image file attached to a loop device for as long as this lives.
class LoopDevice {
 public:
  explicit LoopDevice(const std::filesystem::path& image) {
    std::string out;
    if (run({"losetup", "--find", "--show", image.string()}, &out))
      path_ = out.substr(0, out.find('\n'));
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  ~LoopDevice() {
    if (!path_.empty()) (void)run({"losetup", "--detach", path_});
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;  // empty when it could not be attached
};

// A file system mounted at a folder for as long as this lives.
class Mount {
 public:
  Mount(const LoopDevice& device, const std::filesystem::path& at)
      : at_(at), mounted_(!device.path().empty() && run({"mount", device.path(), at.string()})) {}
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount() {
    if (!mounted_) return;
    // Saves that wait for their sync hold their documents open.
    settle_journal();
    if (run_tool_capturing({"umount", at_.string()}).exit_status != 0)
      (void)run({"umount", "--lazy", at_.string()});
  }
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_;
};

// Why loop-mounted file systems cannot be made here; empty when they can.
std::string why_no_loop_mounts() {
  if (::geteuid() != 0) return "mounting needs root";
  if (!std::filesystem::exists("/dev/loop-control")) return "there are no loop devices";
  if (run_tool_capturing({"mkfs.ext4", "-V"}).exit_status != 0) return "mkfs.ext4 is missing";
  return {};
}

class JournalIdentity : public JournaledFolderTest {};

// The host name changes (a laptop on another network) after a save was cut short: the journal
// named the machine, not the name, so the next opener under the new name takes the update back
// and later saves go on.
TEST_F(JournalIdentity, ASaveCutShortIsTakenBackUnderANewHostName) {
  const auto path = doc("doc.pdf", small_pdf());
  ASSERT_TRUE(save_cut_short(path));
  ASSERT_NE(read_file(path), small_pdf());

  settle_journal();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWUTS) != 0) ::_exit(77);
    constexpr std::string_view kName = "laptop-on-another-network";
    if (::sethostname(kName.data(), kName.size()) != 0) ::_exit(78);
    ::_exit(Document::open(path).has_value() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no UTS namespace can be made here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path), small_pdf());

  ASSERT_TRUE(save_small_change(path).has_value());
  EXPECT_EQ(qpdf_check(path), 0);
}

// A save cut short on a disk that comes back under another device number (a USB drive as
// another /dev/sdX) is taken back by the next opener, not buried under the next save.
TEST_F(JournalIdentity, ASaveCutShortIsTakenBackOnAFileSystemThatCameBackUnderAnotherDevice) {
  if (const auto why = why_no_loop_mounts(); !why.empty()) GTEST_SKIP() << why;
  const auto image = dir.path() / "disk.img";
  std::filesystem::resize_file(dir.write("disk.img", ""), 32 << 20);
  ASSERT_TRUE(run({"mkfs.ext4", "-q", "-F", image.string()}));
  const auto mounted_at = dir.path() / "mnt";
  std::filesystem::create_directory(mounted_at);
  const auto path = mounted_at / "doc.pdf";

  // The first device stays attached while the second is used, so that the two differ.
  LoopDevice first(image);
  struct stat before {};
  {
    Mount mount(first, mounted_at);
    ASSERT_TRUE(mount.mounted());
    std::ofstream(path, std::ios::binary) << small_pdf();
    ASSERT_TRUE(save_cut_short(path));
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
  }
  LoopDevice second(image);
  Mount mount(second, mounted_at);
  ASSERT_TRUE(mount.mounted());
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_NE(after.st_dev, before.st_dev);
  ASSERT_NE(read_file(path), small_pdf());

  ASSERT_TRUE(Document::open(path).has_value());
  EXPECT_EQ(read_file(path), small_pdf());
  ASSERT_TRUE(save_small_change(path).has_value());
  EXPECT_EQ(qpdf_check(path), 0);
}

// The document with a save cut short is deleted, and a new file is given its inode that ends
// just as the torn update began: its opener never cuts it.
TEST_F(JournalIdentity, AFileGivenTheInodeOfADocumentWithATornSaveIsNeverCut) {
  const auto path = doc("doc.pdf", small_pdf());
  ASSERT_TRUE(save_cut_short(path));
  const auto records = quirepdf::testing::records_of(journals, path);
  ASSERT_EQ(records.size(), 1u);
  const JournalRecord& torn = records.front();
  ASSERT_GE(torn.opening.size(), 100u);
  struct stat document {};
  ASSERT_EQ(::stat(path.c_str(), &document), 0);
  std::filesystem::remove(path);

  // Files are made until one is given the inode (ext4 gives it again at once).
  const std::string stranger = std::string(torn.length, 'n') + torn.opening.substr(0, 100);
  std::optional<std::filesystem::path> reused;
  for (int attempt = 0; attempt < 64 && !reused; ++attempt) {
    const auto made = doc("new-" + std::to_string(attempt) + ".pdf", stranger);
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    if (info.st_ino == document.st_ino) reused = made;
  }
  if (!reused) GTEST_SKIP() << "this file system did not give the inode again";

  (void)Document::open(*reused);
  EXPECT_EQ(read_file(*reused), stranger);
}

}  // namespace
}  // namespace quirepdf::cos
