// The files that image stamps leave, through the engine's socket: a stamped copy that waits for
// its save goes when the stamp is discarded, also after its engine was killed (when another
// engine starts, or stamps, undoes or counts any image), a live engine's copy never does, and
// nothing that merely looks like it is ever removed or written through;
// and an image reached through another user's link is stamped, saved and undone where its
// file is, with nothing made beside the link.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "image_fixtures.hpp"
#include "numerel_test/local_users.hpp"
#include "numerel_test/tool_run.hpp"
#include "numerel_test/victim_and_attacker.hpp"
#include "platform/unique_fd.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;

// One engine serving one client, with the given data and temporary folders.
class Session : public EngineSession {
 public:
  Session(const fs::path& dir, const fs::path& data, const fs::path& temp,
          Environment environment = {})
      : EngineSession(dir, with_folders(std::move(environment), data, temp)) {}

  numerel::ResponseWrapper stamp(const fs::path& file, const std::string& text = "ABC 0001") {
    return send(stamp_wrapper(file, text));
  }
  // Sends a stamp and does not wait for its answer.
  void start_stamp(const fs::path& file) { start(stamp_wrapper(file, "X")); }

 private:
  static Environment with_folders(Environment environment, const fs::path& data,
                                  const fs::path& temp) {
    environment.insert({{"XDG_DATA_HOME", data.string()},
                        {"TMPDIR", temp.string()},
                        {"MAGICK_HOME", std::nullopt},
                        {"NUMERENGINE_LOG", "warn"}});
    return environment;
  }
  static numerel::RequestWrapper stamp_wrapper(const fs::path& file, const std::string& text) {
    numerel::RequestWrapper request;
    request.set_uri("/nmv/stamp");
    *request.mutable_stamp() = stamp_request(file, "Helvetica", {stamp_spec(text)});
    return request;
  }
};

// What a name is (the entry itself, a link not followed).
struct Entry {
  ino_t inode = 0;
  mode_t mode = 0;
  bool operator==(const Entry&) const = default;
};
std::optional<Entry> entry_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return Entry{info.st_ino, info.st_mode};
}

// The names in `folder` other than `image`.
std::vector<std::string> others_than(const fs::path& folder, const std::string& image) {
  std::vector<std::string> names = folder_entries(folder);
  std::erase(names, image);
  return names;
}

class LeftCopies : public ::testing::Test {
 public:  // for the cases' functions
  void SetUp() override { fs::create_directories(temp); }

  // A new engine of the same user (the same data folder).
  Session& session(std::map<std::string, std::optional<std::string>> environment = {}) {
    sessions.push_back(std::make_unique<Session>(dir / fmt::format("engine{}", sessions.size()),
                                                 dir / "data", temp, std::move(environment)));
    EXPECT_TRUE(sessions.back()->connected());
    return *sessions.back();
  }

  // A fresh folder holding one LZW TIFF.
  fs::path new_image(const std::string& folder) {
    fs::create_directories(docs / folder);
    const fs::path image = docs / folder / "photo.tif";
    make_image({"-size", "300x200", "xc:white", "-compress", "lzw"}, image);
    return image;
  }

  // Stamps `image` without saving and kills the engine; the copy it left.
  fs::path killed_after_stamp(const fs::path& image) {
    const std::vector<std::string> before = folder_entries(image.parent_path());
    Session& dying = session();
    EXPECT_TRUE(dying.stamp(image).has_stamp());
    dying.kill();
    std::vector<std::string> left = others_than(image.parent_path(), image.filename().string());
    for (const std::string& name : before) std::erase(left, name);
    EXPECT_EQ(left.size(), 1u) << "the killed engine left no copy to take back";
    return left.empty() ? fs::path() : image.parent_path() / left[0];
  }

  std::vector<std::string> notes() const {
    return folder_entries(dir / "data/TallowmereSoftware/Numerel/stamping");
  }

  TempDir dir;
  TempDir docs;
  fs::path temp = dir / "tmp";
  std::vector<std::unique_ptr<Session>> sessions;
};

// However a stamp ends without its save, its copy is gone by the time the next engine has
// stamped, undone or counted the image; the image is as it was, no script stays in the
// temporary folder and no note in the engine's folder.
TEST_F(LeftCopies, AStampThatIsNotSavedLeavesNothingOnceTheImageIsTouchedAgain) {
  const struct {
    const char* name;
    std::function<void(LeftCopies&, const fs::path& image)> end;  // ends the stamp unsaved
    std::function<bool(Session&, const fs::path& image)> touch;   // the next engine's request
  } cases[] = {
      {"killed after the stamp, then a count",
       [](LeftCopies& t, const fs::path& image) { t.killed_after_stamp(image); },
       [](Session& s, const fs::path& image) { return s.count(image).has_count_pages(); }},
      {"killed after the stamp, then a stamp and its save",
       [](LeftCopies& t, const fs::path& image) { t.killed_after_stamp(image); },
       [](Session& s, const fs::path& image) {
         return s.stamp(image).has_stamp() && s.save().has_save() && s.undo(image).has_undo();
       }},
      {"killed after the stamp, then an undo",
       [](LeftCopies& t, const fs::path& image) { t.killed_after_stamp(image); },
       [](Session& s, const fs::path& image) {
         return s.undo(image).error().error_code() == numerel::NoUndoHistory;
       }},
      {"killed while ImageMagick runs, then a count",
       [](LeftCopies& t, const fs::path& image) {
         // A convert that says it has started, then waits to be killed.
         const fs::path tools = t.dir / "tools";
         const fs::path started = t.dir / "started";
         fs::create_directories(tools);
         write_file(tools / "convert",
                    "#!/bin/sh\necho $$ > \"$STARTED.part\" && mv \"$STARTED.part\" \"$STARTED\"\n"
                    "exec sleep 300\n");
         fs::permissions(tools / "convert", fs::perms::owner_all);
         Session& dying = t.session(
             {{"PATH", tools.string() + ":" + std::getenv("PATH")}, {"STARTED", started.string()}});
         dying.start_stamp(image);
         const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline)
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         ASSERT_TRUE(fs::exists(started)) << "convert never started";
         dying.kill();
         // convert ends with its engine, and nothing appeared beside the image: the copy would
         // have been linked there only once whole.
         const pid_t convert = std::stoi(read_file(started));
         while (::kill(convert, 0) == 0 && std::chrono::steady_clock::now() < deadline)
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         EXPECT_NE(::kill(convert, 0), 0) << "convert outlived its engine";
         if (::kill(convert, 0) == 0) ::kill(convert, SIGKILL);
         EXPECT_EQ(folder_entries(t.temp), std::vector<std::string>{}) << "the script stayed";
         EXPECT_EQ(others_than(image.parent_path(), "photo.tif"), std::vector<std::string>{});
       },
       [](Session& s, const fs::path& image) { return s.count(image).has_count_pages(); }},
      {"discarded by a count of another file",
       [](LeftCopies& t, const fs::path& image) {
         Session& s = t.session();
         ASSERT_TRUE(s.stamp(image).has_stamp());
         ASSERT_EQ(others_than(image.parent_path(), "photo.tif").size(), 1u);
         EXPECT_TRUE(s.count(t.dir / "none.tif").has_error());
         EXPECT_EQ(others_than(image.parent_path(), "photo.tif"), std::vector<std::string>{});
         s.stop();
       },
       [](Session& s, const fs::path& image) { return s.count(image).has_count_pages(); }},
      {"discarded when the client went away",
       [](LeftCopies& t, const fs::path& image) {
         Session& s = t.session();
         ASSERT_TRUE(s.stamp(image).has_stamp());
         s.stop();
         EXPECT_EQ(others_than(image.parent_path(), "photo.tif"), std::vector<std::string>{});
       },
       [](Session& s, const fs::path& image) { return s.count(image).has_count_pages(); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path image = new_image(fmt::format("case{}", n++));
    const fs::path original = dir / "original.tif";
    fs::copy_file(image, original, fs::copy_options::overwrite_existing);
    c.end(*this, image);
    Session& next = session();
    EXPECT_TRUE(c.touch(next, image));
    EXPECT_EQ(folder_entries(image.parent_path()), std::vector<std::string>{"photo.tif"});
    EXPECT_TRUE(same_bytes(image, original));
    next.stop();
    EXPECT_EQ(folder_entries(temp), std::vector<std::string>{});
    EXPECT_EQ(notes(), std::vector<std::string>{});
  }
}

// The children of `parent` whose program is `name`.
std::vector<pid_t> children_named(pid_t parent, const std::string& name) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::string text;
    try {
      text = read_file(entry.path() / "status");
    } catch (const std::exception&) {
      continue;  // the process ended while it was read
    }
    if (text.find("Name:\t" + name + "\n") == std::string::npos ||
        text.find("PPid:\t" + std::to_string(parent) + "\n") == std::string::npos)
      continue;
    found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

// SIGKILL of an engine while the real convert stamps a large scan: convert ends too, the
// folder holds only the original, unchanged (a copy appears there only whole and noted), and
// the next engine takes back what ImageMagick's work left.
TEST_F(LeftCopies, AnEngineKilledWhileConvertRunsLeavesOnlyTheOriginal) {
  fs::create_directories(docs / "big");
  const fs::path page = dir / "page.tif";
  make_image(
      {"-size", "3400x4400", "xc:white", "-depth", "8", "-type", "Grayscale", "-compress", "lzw"},
      page);
  const fs::path scan = docs / "big/scan.tif";
  ASSERT_EQ(numerel_test::run_tool_capturing({"tiffcp", page.string(), page.string(), page.string(),
                                              page.string(), scan.string()})
                .exit_status,
            0);
  const fs::path original = dir / "original.tif";
  fs::copy_file(scan, original);

  Session& dying = session();
  dying.start_stamp(scan);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  std::vector<pid_t> converts;
  while ((converts = children_named(dying.pid(), "convert")).empty() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(converts.size(), 1u) << "convert never started";
  dying.kill();
  while (::kill(converts[0], 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(::kill(converts[0], 0), 0) << "convert outlived its engine";
  if (::kill(converts[0], 0) == 0) ::kill(converts[0], SIGKILL);
  EXPECT_EQ(folder_entries(docs / "big"), std::vector<std::string>{"scan.tif"});
  EXPECT_TRUE(same_bytes(scan, original));

  // What the batch had made (the image's copy, frames, pixel cache) is gone once the next
  // engine has started, however soon that is.
  const fs::path work = dir / "data/TallowmereSoftware/Numerel/work";
  EXPECT_EQ(folder_entries(work).size(), 1u) << "the killed engine left nothing to take back";
  EXPECT_TRUE(session().count(scan).has_count_pages());
  EXPECT_EQ(folder_entries(work), std::vector<std::string>{});
}

// Only the copy that the note names, still as its engine made it, is removed. Each look-alike
// here stays as it is, while a genuine copy left beside it goes.
TEST_F(LeftCopies, WhatOnlyLooksLikeALeftCopyStays) {
  const std::optional<User> stranger = other_user();
  // Each turns the first copy into a look-alike and names what must stay.
  const struct {
    const char* name;
    std::function<std::vector<fs::path>(const fs::path& copy, const fs::path& image)> make;
  } cases[] = {
      {"owned by another user",
       [&](const fs::path& copy, const fs::path&) -> std::vector<fs::path> {
         if (!stranger) return {};
         EXPECT_EQ(::chown(copy.c_str(), stranger->uid, stranger->gid), 0);
         return {copy};
       }},
      {"a link in its place",
       [&](const fs::path& copy, const fs::path&) -> std::vector<fs::path> {
         const fs::path moved = dir / "moved.tif";
         fs::rename(copy, moved);
         fs::create_symlink(moved, copy);
         return {copy, moved};
       }},
      {"a second name",
       [&](const fs::path& copy, const fs::path&) -> std::vector<fs::path> {
         fs::create_hard_link(copy, dir / "second.tif");
         return {copy, dir / "second.tif"};
       }},
      {"another file of ours at its name",
       [&](const fs::path& copy, const fs::path&) -> std::vector<fs::path> {
         fs::rename(copy, dir / "aside.tif");
         write_file(copy, "");
         fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
         return {copy, dir / "aside.tif"};
       }},
      {"grown since it was noted",
       [&](const fs::path& copy, const fs::path&) -> std::vector<fs::path> {
         std::ofstream(copy, std::ios::app) << "more";  // the same file, longer
         return {copy};
       }},
      {"a name of the same form that no engine noted",
       [&](const fs::path& copy, const fs::path&) -> std::vector<fs::path> {
         const fs::path made = copy.parent_path() / "photo-abcdefghij.tif";
         write_file(made, "");
         fs::permissions(made, fs::perms::owner_read | fs::perms::owner_write);
         fs::remove(copy);
         return {made};
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path image = new_image(fmt::format("case{}", n++));
    const fs::path first = killed_after_stamp(image);
    const std::vector<fs::path> stay = c.make(first, image);
    if (stay.empty()) continue;  // not run as root
    std::vector<std::optional<Entry>> before;
    for (const fs::path& path : stay) before.push_back(entry_of(path));
    const fs::path genuine = killed_after_stamp(image);

    ASSERT_TRUE(session().count(image).has_count_pages());
    EXPECT_FALSE(entry_of(genuine)) << "the genuine copy stayed";
    for (std::size_t i = 0; i < stay.size(); ++i) {
      EXPECT_TRUE(before[i]) << stay[i];
      EXPECT_EQ(entry_of(stay[i]), before[i]) << stay[i];
    }
    // Both notes had their outcome: the look-alike was left, and its note went all the same.
    EXPECT_EQ(notes(), std::vector<std::string>{});
  }
}

// The pages that tiffinfo finds in a TIFF file.
int tiff_pages(const fs::path& file) {
  const numerel_test::ToolOutput run =
      numerel_test::run_tool_capturing({"tiffinfo", file.string()});
  EXPECT_EQ(run.exit_status, 0) << file << ": " << run.err;
  int pages = 0;
  for (std::size_t at = 0; (at = run.out.find("TIFF Directory at", at)) != std::string::npos; ++at)
    ++pages;
  return pages;
}

// Waits at most a minute for `done`.
bool within_a_minute(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

// SIGKILL of an engine as soon as the stamped copy of a 4-page TIFF appears beside it: the copy
// and its note go once another engine starts, or once one that was running stamps another
// image (of another folder, or the image that replaced the stamped one), without any engine
// touching the stamped image again. The image is as it was, byte for byte.
TEST_F(LeftCopies, ACopyLeftByAKilledEngineGoesWithoutTheImageBeingTouched) {
  const struct {
    const char* name;
    bool replace_image;  // the user puts another image in its place after the kill
    // The next engine's requests, none of them about the stamped image; `running` was started
    // before the kill.
    std::function<bool(LeftCopies&, Session& running, const fs::path& copy)> next;
  } cases[] = {
      {"a new engine starts", false,
       [](LeftCopies& t, Session&, const fs::path& copy) {
         t.session();  // and is asked nothing
         return within_a_minute([&] { return !fs::exists(fs::symlink_status(copy)); });
       }},
      {"a running engine stamps an image elsewhere", false,
       [](LeftCopies& t, Session& running, const fs::path&) {
         const fs::path other = t.new_image("elsewhere");
         return running.stamp(other).has_stamp() && running.save().has_save();
       }},
      {"a running engine counts the image that replaced it", true,
       [](LeftCopies&, Session& running, const fs::path& copy) {
         return running.count(copy.parent_path() / "photo.tif").has_count_pages();
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(docs / fmt::format("pages{}", n));
    const fs::path image = docs / fmt::format("pages{}", n++) / "photo.tif";
    make_image(
        {"-size", "600x400", "xc:white", "xc:gray90", "xc:white", "xc:gray80", "-compress", "lzw"},
        image);
    ASSERT_EQ(tiff_pages(image), 4);
    const fs::path original = dir / "original.tif";
    fs::copy_file(image, original, fs::copy_options::overwrite_existing);
    Session& running = session();

    Session& dying = session();
    dying.start_stamp(image);
    std::vector<std::string> left;
    ASSERT_TRUE(within_a_minute([&] {
      left = others_than(image.parent_path(), "photo.tif");
      return !left.empty();
    })) << "no stamped copy appeared";
    dying.kill();
    ASSERT_EQ(left.size(), 1u);
    const fs::path copy = image.parent_path() / left[0];
    EXPECT_EQ(tiff_pages(copy), 4) << "the copy is whole before it is named";
    EXPECT_EQ(notes().size(), 1u) << "the copy was not noted";
    if (c.replace_image) {
      make_image({"-size", "300x200", "xc:gray", "-compress", "lzw"}, dir / "new.tif");
      fs::rename(dir / "new.tif", image);
      fs::copy_file(image, original, fs::copy_options::overwrite_existing);
    }

    EXPECT_TRUE(c.next(*this, running, copy));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy))) << "the copy stayed";
    EXPECT_EQ(folder_entries(image.parent_path()), std::vector<std::string>{"photo.tif"});
    EXPECT_TRUE(same_bytes(image, original));
    EXPECT_EQ(tiff_pages(image), c.replace_image ? 1 : 4);
    EXPECT_EQ(notes(), std::vector<std::string>{});
  }
}

// A second engine starting, stamping and counting while the first holds a stamped copy that
// waits for its save never takes that copy: the first saves it, whole.
TEST_F(LeftCopies, ALiveEnginesCopyIsNeverTakenBack) {
  fs::create_directories(docs / "live");
  const fs::path image = docs / "live/photo.tif";
  make_image(
      {"-size", "600x400", "xc:white", "xc:gray90", "xc:white", "xc:gray80", "-compress", "lzw"},
      image);
  const fs::path original = dir / "original.tif";
  fs::copy_file(image, original);
  Session& first = session();
  ASSERT_TRUE(first.stamp(image).has_stamp());
  const std::vector<std::string> pending = others_than(image.parent_path(), "photo.tif");
  ASSERT_EQ(pending.size(), 1u);
  const std::optional<Entry> copy = entry_of(image.parent_path() / pending[0]);

  Session& second = session();
  const fs::path other = new_image("other");
  EXPECT_TRUE(second.stamp(other).has_stamp());
  EXPECT_TRUE(second.save().has_save());
  EXPECT_TRUE(second.count(image).has_count_pages());
  session().stop();  // a third one starts and ends
  EXPECT_EQ(entry_of(image.parent_path() / pending[0]), copy) << "a live engine's copy was taken";

  ASSERT_TRUE(first.save().has_save());
  EXPECT_EQ(folder_entries(image.parent_path()), std::vector<std::string>{"photo.tif"});
  EXPECT_EQ(entry_of(image)->inode, copy->inode);
  EXPECT_EQ(tiff_pages(image), 4);
  EXPECT_FALSE(same_bytes(image, original));
  EXPECT_EQ(notes(), std::vector<std::string>{});
}

// The same user as the engine (another program of theirs, or a racing thread) turns every new
// name in the image's folder into a link to a private file while the engine stamps and saves:
// nothing is written through a link, and once the links are gone the folder holds the image
// alone.
TEST_F(LeftCopies, ANewNameTurnedIntoALinkByTheSameUserIsNeverWrittenThrough) {
  fs::create_directories(dir / "private");
  const fs::path secret = dir / "private/thesis.txt";
  write_file(secret, "ALICE-SECRET 4242\n");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(docs / "raced");
  const fs::path folder = docs / "raced";
  const fs::path photo = folder / "photo.tif";
  make_image({"-size", "1000x1000", "xc:white", "xc:gray90", "-compress", "lzw"}, photo);

  std::atomic<bool> stop{false};
  std::atomic<int> turned{0};
  std::thread racing([&] {
    const platform::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    ASSERT_TRUE(watch.valid());
    ASSERT_GE(::inotify_add_watch(watch.get(), folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    std::array<char, 4096> events{};
    while (!stop) {
      pollfd ready{.fd = watch.get(), .events = POLLIN, .revents = 0};
      ::poll(&ready, 1, 2);
      while (::read(watch.get(), events.data(), events.size()) > 0) {
      }
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename() == "photo.tif" || entry.is_symlink(error)) continue;
        fs::remove(entry.path(), error);
        fs::create_symlink(secret, entry.path(), error);
        if (!error) ++turned;
      }
    }
  });
  Session& engine = session();
  for (int round = 0; round < 4; ++round) {
    engine.stamp(photo);  // the save fails once the copy's name is a link
    engine.save();
  }
  engine.stop();
  stop = true;
  racing.join();

  EXPECT_GT(turned, 0) << "the race never caught a name";
  EXPECT_EQ(read_file(secret), "ALICE-SECRET 4242\n");
  EXPECT_EQ(permission_bits(secret), 0600u);
  // The racer's links stay where it made them; nothing of the engine's is left beside them.
  for (const std::string& name : others_than(folder, "photo.tif")) {
    EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
    fs::remove(folder / name);
  }
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"photo.tif"});
  EXPECT_FALSE(fs::is_symlink(photo));
  EXPECT_EQ(tiff_pages(photo), 2);
  EXPECT_EQ(notes(), std::vector<std::string>{});
  EXPECT_EQ(folder_entries(temp), std::vector<std::string>{});
}

// Another user's link in a team folder to a photo in the victim's private folder: the victim's
// stamp, save and undo through the link change the photo where it is. The link stays a link to
// it, nothing new appears in the team folder, and the photo keeps its mode; a new name is
// refused through a link, for a PDF too, and changes nothing.
class ForeignLink : public numerel_test::VictimAndAttackerTest {
 protected:
  void SetUp() override {
    VictimAndAttackerTest::SetUp();
    if (!Ready()) return;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    fs::create_directories(home / "engine/tmp");
    fs::create_directories(private_folder);
    fs::create_directories(team_folder);
    ASSERT_EQ(::chown(team_folder.c_str(), 0, team->gid()), 0);
    ASSERT_EQ(::chmod(team_folder.c_str(), 02770), 0);
    for (const fs::path& path : {home, home / "engine", home / "engine/tmp", private_folder})
      ASSERT_EQ(::chown(path.c_str(), victim->uid(), victim->gid()), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(private_folder.c_str(), 0700), 0);
  }

  // The victim's file in the private folder, 0644.
  void victims_file(const fs::path& file) {
    ASSERT_EQ(::chown(file.c_str(), victim->uid(), victim->gid()), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  }
  void attackers_link(const fs::path& target, const fs::path& link) {
    ASSERT_EQ(attacker->run([&] { return ::symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1; }),
              0);
  }

  // Runs `steps` with a new engine of the victim's; 0 when they all did as expected, else the
  // number of the step that did not.
  int as_victim(const std::function<int(Session&)>& steps) {
    return victim->run(
        [&] {
          Session engine(home / "engine" / fmt::format("run{}", runs), home / "engine/data",
                         home / "engine/tmp");
          if (!engine.connected()) return 100;
          return steps(engine);
        },
        std::chrono::seconds(300));
  }

  // With a new engine of the victim's, stamps `link` with `text` and saves it as `name`: 0
  // when the save is refused because the file was reached through a link, else the step that
  // went otherwise.
  int new_name_refused(const fs::path& link, const std::string& text, const fs::path& name) {
    return as_victim([&](Session& engine) {
      if (!engine.stamp(link, text).has_stamp()) return 1;
      const numerel::ResponseWrapper saved = engine.save(name);
      if (!saved.has_error()) return 2;
      return saved.error().notes().at("explanation").find("symbolic link") != std::string::npos ? 0
                                                                                                : 3;
    });
  }

  void expect_link_unchanged(const fs::path& link, const fs::path& target) {
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << " is no longer a link";
    std::error_code error;
    EXPECT_EQ(fs::read_symlink(link, error), target);
    EXPECT_EQ(permission_bits(target), 0644u);
    EXPECT_EQ(folder_entries(team_folder), std::vector<std::string>{link.filename().string()});
    EXPECT_EQ(folder_entries(private_folder), std::vector<std::string>{target.filename().string()});
  }

  TempDir dir;
  fs::path home = dir / "victim";
  fs::path private_folder = home / "private";
  fs::path team_folder = dir / "team";
  int runs = 0;
};

TEST_F(ForeignLink, AnImageIsStampedSavedAndUndoneWhereItsFileIs) {
  const fs::path photo = private_folder / "IMG_0042.tif";
  const fs::path link = team_folder / "photo.tif";
  const fs::path original = dir / "original.tif";
  make_image({"-size", "300x200", "xc:white", "-compress", "lzw"}, photo);
  fs::copy_file(photo, original);
  victims_file(photo);
  attackers_link(photo, link);

  // Stamp and save through the link: the photo itself is stamped.
  ASSERT_EQ(as_victim([&](Session& engine) {
              if (!engine.stamp(link).has_stamp()) return 1;
              return engine.save().has_save() ? 0 : 2;
            }),
            0);
  expect_link_unchanged(link, photo);
  const std::string comment = identify_format(photo, "%c");
  EXPECT_TRUE(comment.starts_with("NumerelUndo:IMG_0042-")) << comment;
  EXPECT_GT(differing_pixels(photo.string(), original.string()).value_or(0), 0u);
  const std::string stamped = read_file(photo);

  // A new name through the link is refused, and nothing changes.
  ++runs;
  numerel::ResponseWrapper refused;
  ASSERT_EQ(new_name_refused(link, "ABC 0002", team_folder / "ABC0002.tif"), 0);
  expect_link_unchanged(link, photo);
  EXPECT_EQ(read_file(photo), stamped);

  // Undo through the link gives the photo back where it is, byte for byte.
  ++runs;
  ASSERT_EQ(as_victim([&](Session& engine) {
              const numerel::ResponseWrapper undone = engine.undo(link);
              if (!undone.has_undo()) return 1;
              return undone.undo().has_new_file_path() ? 2 : 0;
            }),
            0);
  expect_link_unchanged(link, photo);
  EXPECT_TRUE(same_bytes(photo, original));
  EXPECT_EQ(identify_format(photo, "%w %h"), "300 200");
}

// Undo would give the file back under the name it had before its renaming save, which a link
// cannot follow: refused, and nothing changes.
TEST_F(ForeignLink, AnUndoThatWouldRenameThroughALinkIsRefused) {
  const fs::path photo = private_folder / "IMG_0042.tif";
  const fs::path renamed = private_folder / "ABC0001.tif";
  const fs::path link = team_folder / "scan.tif";
  make_image({"-size", "300x200", "xc:white", "-compress", "lzw"}, photo);
  victims_file(photo);
  ASSERT_EQ(as_victim([&](Session& engine) {
              if (!engine.stamp(photo).has_stamp()) return 1;
              return engine.save(renamed).has_save() ? 0 : 2;
            }),
            0);
  attackers_link(renamed, link);
  const std::string stamped = read_file(renamed);

  ++runs;
  ASSERT_EQ(as_victim([&](Session& engine) {
              const numerel::ResponseWrapper undone = engine.undo(link);
              if (!undone.has_error() || undone.error().error_code() != numerel::BadRequest)
                return 1;
              return undone.error().notes().at("explanation").find("symbolic link") !=
                             std::string::npos
                         ? 0
                         : 2;
            }),
            0);
  expect_link_unchanged(link, renamed);
  EXPECT_EQ(read_file(renamed), stamped);
}

TEST_F(ForeignLink, APdfIsNotRenamedThroughALink) {
  const fs::path document = private_folder / "report.pdf";
  const fs::path link = team_folder / "report.pdf";
  write_file(document, simple_pdf(2));
  const std::string before = read_file(document);
  victims_file(document);
  attackers_link(document, link);

  ASSERT_EQ(new_name_refused(link, "ABC 0001", team_folder / "ABC0001.pdf"), 0);
  expect_link_unchanged(link, document);
  EXPECT_EQ(read_file(document), before);
}

}  // namespace
}  // namespace numerengine::testing

namespace numerengine::testing {
namespace {

// Saving over another user's image in a sticky folder cannot replace it: the refusal says
// why in words a user can act on, and the image and the folder stay as they were.
TEST_F(ForeignLink, SavingOverAnotherUsersImageInAStickyFolderSaysWhy) {
  const fs::path sticky = dir / "sticky";
  fs::create_directories(sticky);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const fs::path image = sticky / "shared.tif";
  make_image({"-size", "300x200", "xc:white", "-compress", "lzw"}, image);
  ASSERT_EQ(::chown(image.c_str(), attacker->uid(), attacker->gid()), 0);
  ASSERT_EQ(::chmod(image.c_str(), 0666), 0);
  const fs::path original = dir / "original.tif";
  fs::copy_file(image, original);

  EXPECT_EQ(as_victim([&](Session& engine) {
              if (!engine.stamp(image).has_stamp()) return 1;
              const numerel::ResponseWrapper saved = engine.save();
              if (!saved.has_error()) return 2;
              const std::string message = saved.error().notes().at("message");
              return message.find("only the file's owner") != std::string::npos &&
                             message.find("Nothing was saved") != std::string::npos
                         ? 0
                         : 3;
            }),
            0);
  EXPECT_TRUE(same_bytes(image, original));
  EXPECT_EQ(folder_entries(sticky), std::vector<std::string>{"shared.tif"});
}

// The attacker watches the team folder and turns every new name in it into a link to the
// victim's private file, as fast as it can, while the victim stamps, saves and stamps again:
// nothing is ever written through such a link, and the private file stays as it was.
TEST_F(ForeignLink, ACopyNameTurnedIntoALinkIsNeverWrittenThrough) {
  const fs::path secret = private_folder / "thesis.txt";
  write_file(secret, "ALICE-SECRET 4242\n");
  ASSERT_EQ(::chown(secret.c_str(), victim->uid(), victim->gid()), 0);
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const fs::path photo = team_folder / "photo.tif";
  make_image({"-size", "1000x1000", "xc:white", "-compress", "lzw"}, photo);
  ASSERT_EQ(::chown(photo.c_str(), victim->uid(), team->gid()), 0);
  ASSERT_EQ(::chmod(photo.c_str(), 0664), 0);
  const fs::path stop = dir / "stop";

  std::thread racing([&] {
    attacker->run(
        [&] {
          while (!fs::exists(stop)) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(team_folder, error)) {
              if (entry.path().filename() == "photo.tif" || entry.is_symlink(error)) continue;
              fs::remove(entry.path(), error);
              fs::create_symlink(secret, entry.path(), error);
            }
          }
          return 0;
        },
        std::chrono::seconds(600));
  });
  const int steps = as_victim([&](Session& engine) {
    for (int round = 0; round < 4; ++round) {
      engine.stamp(photo);  // may fail: the attacker may have taken the image's name too
      engine.save();
    }
    return 0;
  });
  write_file(stop, "");
  racing.join();
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(read_file(secret), "ALICE-SECRET 4242\n");
  EXPECT_EQ(permission_bits(secret), 0600u);
}

}  // namespace
}  // namespace numerengine::testing

namespace numerengine::testing {
namespace {

// A file that its owner made read-only is not stamped. A PDF is refused at its save; an image
// is refused at its stamp, before anything is made, with the same code and the same words. Both
// keep their bytes and their mode.
using ReadOnlyFile = ForeignLink;

// The reply's code and message, with the file's name in it replaced by "FILE".
std::string refusal_text(const numerel::ResponseWrapper& reply, const fs::path& file) {
  if (!reply.has_error()) return "no error: " + reply.DebugString();
  std::string message = reply.error().notes().count("message") != 0
                            ? reply.error().notes().at("message")
                            : std::string();
  for (std::size_t at; (at = message.find(file.string())) != std::string::npos;)
    message.replace(at, file.string().size(), "FILE");
  return fmt::format("{} {}", static_cast<int>(reply.error().error_code()), message);
}

TEST_F(ReadOnlyFile, AnImageIsRefusedBeforeItsStampAsAPdfIsAtItsSave) {
  const fs::path pdf = private_folder / "report.pdf";
  const fs::path jpeg = private_folder / "scan.jpg";
  const fs::path tiff = private_folder / "bundle.tif";
  write_file(pdf, simple_pdf(1));
  make_image({"-size", "120x80", "xc:white"}, jpeg);
  make_image({"-size", "120x80", "xc:white", "xc:gray", "-compress", "lzw"}, tiff);
  std::map<fs::path, std::string> before;
  for (const fs::path& file : {pdf, jpeg, tiff}) {
    victims_file(file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    before[file] = read_file(file);
  }
  const fs::path replies = home / "replies";
  fs::create_directory(replies);
  ASSERT_EQ(::chown(replies.c_str(), victim->uid(), victim->gid()), 0);

  ASSERT_EQ(as_victim([&](Session& engine) {
              if (!engine.stamp(pdf).has_stamp()) return 1;
              std::ofstream(replies / "report.pdf") << refusal_text(engine.save(), pdf);
              for (const fs::path& image : {jpeg, tiff})
                std::ofstream(replies / image.filename())
                    << refusal_text(engine.stamp(image), image);
              return 0;
            }),
            0);
  const std::string pdf_refusal = read_file(replies / "report.pdf");
  EXPECT_TRUE(pdf_refusal.starts_with(fmt::format("{} ", static_cast<int>(numerel::Permission))))
      << pdf_refusal;
  EXPECT_NE(pdf_refusal.find("access(FILE, W_OK)"), std::string::npos) << pdf_refusal;
  for (const fs::path& image : {jpeg, tiff})
    EXPECT_EQ(read_file(replies / image.filename()), pdf_refusal) << image;
  for (const auto& [file, bytes] : before) {
    EXPECT_EQ(read_file(file), bytes) << file;
    EXPECT_EQ(permission_bits(file), 0444u) << file;
  }
  EXPECT_EQ(folder_entries(private_folder),
            (std::vector<std::string>{"bundle.tif", "report.pdf", "scan.jpg"}));
  const fs::path undo_dir = home / "engine/data/TallowmereSoftware/Numerel/undo";
  EXPECT_EQ(fs::exists(undo_dir) ? folder_entries(undo_dir) : std::vector<std::string>{},
            std::vector<std::string>{});
}

}  // namespace
}  // namespace numerengine::testing
