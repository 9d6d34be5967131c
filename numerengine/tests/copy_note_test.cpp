// Notes of stamped copies: what one engine writes, another reads back exactly; a note that is
// cut short or names anything but one plain file in an absolute folder names nothing.
#include "magick/copy_note.hpp"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "image_fixtures.hpp"

namespace numerengine::magick {
namespace {

const CopyNote kNote{{2049, 1234567},        0644,
                     "/srv/team/scans 2024", {2049, 99},
                     "photo-abcdefghij.tif", FileIdentity{2049, 7654321},
                     std::uint64_t{123456}};

TEST(CopyNote, ReadsBackWhatWasWritten) {
  CopyNote odd = kNote;
  odd.name = "line\nbreak and space-0123456789.tif";
  odd.folder_path = "/caf\xe9/\n";
  CopyNote unmade = kNote;
  unmade.copy.reset();
  unmade.size.reset();
  CopyNote unfilled = kNote;  // made, and not yet whole
  unfilled.size.reset();
  for (const CopyNote& note : {kNote, odd, unmade, unfilled})
    EXPECT_EQ(parse_note(format_note(note)), note);
}

TEST(CopyNote, ANoteThatNamesNoPlainFileNamesNothing) {
  const std::string whole = format_note(kNote);
  const auto with_name = [](std::string name) {
    CopyNote note = kNote;
    note.name = std::move(name);
    return format_note(note);
  };
  CopyNote relative = kNote;
  relative.folder_path = "team/scans";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", whole.substr(0, whole.size() - 1)},
      {"without its last line", whole.substr(0, whole.rfind("path "))},
      {"with more after it", whole + "path 2f\n"},
      {"another heading", "numerel stamped cop\n" + whole.substr(whole.find('\n') + 1)},
      {"a name with a slash", with_name("../photo.tif")},
      {"the folder itself", with_name(".")},
      {"the parent folder", with_name("..")},
      {"an empty name", with_name("")},
      {"a relative folder", format_note(relative)},
      {"a mode that is no octal number",
       std::string(whole).replace(whole.find("mode 644"), 8, "mode 9x4")},
      {"an odd hex digit count", std::string(whole).replace(whole.find("name ") + 5, 1, "")},
      {"a copy with a field too many",
       std::string(whole).replace(whole.find(" 123456\n"), 1, " 1 ")},
      {"a copy size that is no number",
       std::string(whole).replace(whole.find(" 123456\n"), 7, " 12e456")},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_note(c.text)) << c.name;
}

// Every note that no engine holds gets an outcome when the next engine looks: one left half
// written (a ".partial" file, or a note cut short by an engine killed while writing it) goes,
// and so does one whose copy is gone, and one whose folder has been out of reach for a month;
// a note still held, one just being written, one whose folder is out of reach since an hour,
// and files that are no notes of this user's, stay. A held note that is written anew is always
// whole under its name.
TEST(CopyNote, EveryLeftNoteGetsAnOutcome) {
  testing::ImageWorld world;
  const std::filesystem::path notes = world.data / "TallowmereSoftware/Numerel/stamping";
  std::filesystem::create_directories(notes);
  const auto left = [&](const std::string& name, const std::string& text, std::time_t age) {
    testing::write_file(notes / name, text);
    // As an engine leaves them: notes are made 0600, and only such a file is taken for one.
    std::filesystem::permissions(
        notes / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const utimbuf ago{::time(nullptr) - age, ::time(nullptr) - age};
    EXPECT_EQ(::utime((notes / name).c_str(), &ago), 0);
  };
  struct stat docs {};
  ASSERT_EQ(::stat(world.docs.path().c_str(), &docs), 0);
  CopyNote gone = kNote;
  gone.folder_path = world.docs.path();
  gone.folder = FileIdentity::of(docs);
  gone.name = "photo-abcdefghij.tif";  // never made
  constexpr std::time_t kHour = 3600;
  left(".abcdefghijklmnop.partial", format_note(gone), kHour);
  left(".bcdefghijklmnopq.partial", "", 0);  // being written right now
  left("empty0000000000.note", "", kHour);
  left("cut0000000000000.note", format_note(kNote).substr(0, 40), kHour);
  left("gone000000000000.note", format_note(gone), kHour);
  left("away000000000000.note", format_note(kNote), kHour);  // its folder is not there now
  left("lost000000000000.note", format_note(kNote), 31 * 24 * kHour);
  // Not notes of this user's by the records' rule: never read, never removed.
  left("wide000000000000.note", format_note(gone), kHour);
  std::filesystem::permissions(notes / "wide000000000000.note", std::filesystem::perms::all);
  testing::write_file(world.data / "elsewhere.note", format_note(gone));
  std::filesystem::create_symlink(world.data / "elsewhere.note", notes / "link000000000000.note");

  CopyNote first = gone;
  first.name = "first-abcdefghij.tif";
  auto held = HeldNote::write(first);
  ASSERT_TRUE(held) << held.error().text();
  CopyNote second = first;
  second.name = "second-abcdefghij.tif";
  ASSERT_TRUE(held->rewrite(second));

  remove_left_copies();
  std::vector<std::string> stayed = testing::folder_entries(notes);
  ASSERT_EQ(stayed.size(), 5u) << ::testing::PrintToString(stayed);
  EXPECT_EQ(std::erase(stayed, ".bcdefghijklmnopq.partial"), 1u);
  EXPECT_EQ(std::erase(stayed, "away000000000000.note"), 1u);
  EXPECT_EQ(std::erase(stayed, "wide000000000000.note"), 1u);
  EXPECT_EQ(std::erase(stayed, "link000000000000.note"), 1u);
  ASSERT_EQ(stayed.size(), 1u);
  EXPECT_EQ(parse_note(testing::read_file(notes / stayed[0])), second);
}

}  // namespace
}  // namespace numerengine::magick
