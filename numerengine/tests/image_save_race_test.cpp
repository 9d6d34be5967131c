// Two engines stamp one image and both save it, the first slowed in its rename (strace): the
// image is replaced under its file's lock, while its name still holds the file that was
// stamped, so the saves go one after the other and the second finds the image changed. Only
// one answers "saved", and its stamp is the one the image keeps.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_process.hpp"
#include "image_fixtures.hpp"
#include "platform/unique_fd.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;

numerel::RequestWrapper stamp_of(const fs::path& image, const std::string& text) {
  numerel::RequestWrapper request;
  request.set_uri("/nmv/stamp");
  *request.mutable_stamp() = stamp_request(image, "Helvetica", {stamp_spec(text)});
  return request;
}

EngineSession::Environment engine_environment(const fs::path& dir) {
  fs::create_directories(dir / "tmp");
  EngineSession::Environment environment = image_engine_environment(dir);
  environment["ASAN_OPTIONS"] = "detect_leaks=0";  // strace stops the program as a leak check does
  return environment;
}

// Whether another process holds a lock on `file` now.
bool locked_by_another(const fs::path& file) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  return fd.valid() && ::fcntl(fd.get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

TEST(ImageSaveRace, OfTwoSavesOfOneImageOnlyOneAnswersSaved) {
  TempDir dir;
  TempDir docs;
  const fs::path image = docs / "scan.tif";
  make_image({"-size", "60x40", "xc:white"}, image);
  const std::string original = read_file(image);
  EngineSession slow(dir / "A", engine_environment(dir / "A"),
                     {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat,renameat2",
                      "-e", "inject=renameat,renameat2:delay_enter=3000000"});
  EngineSession quick(dir / "B", engine_environment(dir / "B"));
  ASSERT_TRUE(slow.connected() && quick.connected());
  ASSERT_TRUE(slow.send(stamp_of(image, "SLOW 1")).has_stamp());
  ASSERT_TRUE(quick.send(stamp_of(image, "QUICK 1")).has_stamp());

  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  slow.start(save);
  // Sent while the slow save holds the image (or, where nothing locks it, once it is well into
  // its rename).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (!locked_by_another(image) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const numerel::ResponseWrapper quick_saved = quick.send(save);
  const numerel::ResponseWrapper slow_saved = slow.receive();

  EXPECT_TRUE(slow_saved.has_save()) << slow_saved.DebugString();
  ASSERT_TRUE(quick_saved.has_error()) << "both saves answered saved";
  EXPECT_EQ(quick_saved.error().error_code(), numerel::OtherIoError) << quick_saved.DebugString();
  EXPECT_TRUE(read_file(image) != original) << "neither stamp was saved";
  EXPECT_EQ(folder_entries(docs.path()), std::vector<std::string>{"scan.tif"})
      << "the refused save left its copy";
  // The slow engine's stamp is the one the image keeps: its undo finds its own backup.
  EXPECT_TRUE(slow.undo(image).has_undo());
  EXPECT_TRUE(read_file(image) == original) << "the undo did not restore the image";
}

}  // namespace
}  // namespace numerengine::testing
