// Notes of stamped copies: what one engine writes, another reads back exactly; a note that is
// cut short or names anything but one plain file in an absolute folder names nothing.
#include "magick/copy_note.hpp"

#include <gtest/gtest.h>

namespace numerengine::magick {
namespace {

const CopyNote kNote{{2049, 1234567},        0644,
                     "/srv/team/scans 2024", {2049, 99},
                     "photo-abcdefghij.tif", FileIdentity{2049, 7654321}};

TEST(CopyNote, ReadsBackWhatWasWritten) {
  CopyNote odd = kNote;
  odd.name = "line\nbreak and space-0123456789.tif";
  odd.folder_path = "/caf\xe9/\n";
  CopyNote unmade = kNote;
  unmade.copy.reset();
  for (const CopyNote& note : {kNote, odd, unmade}) EXPECT_EQ(parse_note(format_note(note)), note);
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
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_note(c.text)) << c.name;
}

}  // namespace
}  // namespace numerengine::magick
