// Saving stamped documents: the bytes appended behind the old end of the file, the rename line
// and the recorded old name, and every refusal that leaves both files as they were.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine_fixtures.hpp"
#include "server/end_of_revision_marker.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

using server::kEndOfRevisionMarker;

class SavePdf : public ::testing::Test {
 protected:
  // Writes the same sample afresh on each call, so every case of a loop starts from the unchanged
  // bytes of `original` whatever an earlier case left.
  std::filesystem::path write_original(const std::string& name) {
    const auto path = dir / name;
    write_file(path, original);
    return path;
  }
  numerel::StampRequest one_stamp(const std::filesystem::path& file) {
    return stamp_request(file, {stamp_spec("SAVED1", numerel::BottomCenter)});
  }

  TempDir dir;
  const std::string original = five_page_sample(false);
};

// Counts overlapping matches too, as each search resumes one byte after the last match: "aaa"
// holds "aa" twice.
std::size_t count_of(const std::string& haystack, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++count;
  return count;
}

// The marker is "\n%", 64 base64 characters, "\n%", 64 more and a final "\n": 2 + 64 + 2 + 64 + 1
// = 133 bytes, so the second line's "\n%" sits at 66 and its characters run from 68 to 131.
TEST(EndOfRevisionMarker, TwoBase64CommentLines) {
  ASSERT_EQ(kEndOfRevisionMarker.size(), 133u);
  EXPECT_EQ(kEndOfRevisionMarker.substr(0, 2), "\n%");
  EXPECT_EQ(kEndOfRevisionMarker.substr(66, 2), "\n%");
  EXPECT_EQ(kEndOfRevisionMarker.back(), '\n');
  const std::string_view base64 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t line : {2u, 68u})
    EXPECT_EQ(kEndOfRevisionMarker.substr(line, 64).find_first_not_of(base64), std::string::npos);
}

TEST_F(SavePdf, KeepingTheNameAppendsTheMarkerAndTheUpdate) {
  const auto file = write_original("keep.pdf");
  stamp_and_save(one_stamp(file));
  const std::string saved = read_file(file);
  // Strictly longer, so that something follows the marker: the update itself.
  ASSERT_GT(saved.size(), original.size() + kEndOfRevisionMarker.size());
  EXPECT_EQ(saved.substr(0, original.size()), original);
  EXPECT_EQ(saved.substr(original.size(), kEndOfRevisionMarker.size()), kEndOfRevisionMarker);
  // No "%" right after the marker means no rename line was written when the name is kept.
  EXPECT_NE(saved.substr(original.size() + kEndOfRevisionMarker.size(), 1), "%");
  EXPECT_TRUE(qpdf_checks_clean(file));
  EXPECT_EQ(pikepdf_value(file, "'/FileName' in pdf.Root.PieceInfo.Numerel"), "False");
  EXPECT_NE(page_text(file, 1).find("SAVED1"), std::string::npos);
}

// The hexadecimal form of bytes, as Python's bytes.hex() writes it.
std::string hex_of(std::string_view bytes) {
  std::string hex;
  // Each byte is read as unsigned, so 0xe9 gives "e9", two lowercase digits per byte.
  for (unsigned char byte : bytes) hex += fmt::format("{:02x}", byte);
  return hex;
}

TEST_F(SavePdf, RenamingRecordsTheOldName) {
  // The last name is no UTF-8: its bytes are recorded as they are, so that undo finds it again.
  for (const std::string name : {"plain.pdf", "Bäcker € Akte.pdf", "caf\xe9.pdf"}) {
    SCOPED_TRACE(name);
    const auto file = write_original(name);
    // Every name is saved to this same target, which is removed at the end of the round so the
    // next rename does not find it taken.
    const auto renamed = dir / "DOC-000001.pdf";
    stamp_and_save(one_stamp(file), renamed);
    EXPECT_FALSE(std::filesystem::exists(file));
    const std::string saved = read_file(renamed);
    EXPECT_EQ(saved.substr(0, original.size()), original);
    // The separator is the marker, then one comment line holding the old name's bytes as they are.
    const std::string separator =
        std::string(kEndOfRevisionMarker) + "% File Renamed: " + name + "\n";
    EXPECT_EQ(saved.substr(original.size(), separator.size()), separator);
    EXPECT_TRUE(qpdf_checks_clean(renamed));
    // Compared as hex so that bytes that are not UTF-8 are matched exactly.
    EXPECT_EQ(pikepdf_value(renamed, "bytes(pdf.Root.PieceInfo.Numerel.FileName).hex()"),
              hex_of(name));
    std::filesystem::remove(renamed);
  }
}

TEST_F(SavePdf, EverySaveAddsOneMarkerAfterTheLast) {
  const auto file = write_original("twice.pdf");
  stamp_and_save(one_stamp(file));
  const std::size_t first_end = read_file(file).size();
  stamp_and_save(one_stamp(file));
  const std::string saved = read_file(file);
  EXPECT_EQ(count_of(saved, kEndOfRevisionMarker), 2u);
  // The second marker starts exactly where the first save left the file's end, so the second
  // update follows all of the first.
  EXPECT_EQ(saved.rfind(kEndOfRevisionMarker), first_end);
  EXPECT_TRUE(qpdf_checks_clean(file));
}

TEST_F(SavePdf, TheSameFileUnderAnotherSpellingIsNotRenamed) {
  const auto file = write_original("same.pdf");
  // A hard link gives the same file a second name, which the save must treat as the file itself.
  ASSERT_EQ(::link(file.c_str(), (dir / "hard-link.pdf").c_str()), 0);
  for (const auto& spelling : {dir / "." / "same.pdf", dir / "hard-link.pdf"}) {
    SCOPED_TRACE(spelling);
    const std::size_t before = read_file(file).size();
    stamp_and_save(one_stamp(file), spelling);
    const std::string saved = read_file(file);
    EXPECT_EQ(saved.substr(before, kEndOfRevisionMarker.size()), kEndOfRevisionMarker);
    // After the marker comes the update and no "% File Renamed:" line.
    EXPECT_NE(saved.substr(before + kEndOfRevisionMarker.size(), 2), "% ");
    EXPECT_EQ(pikepdf_value(file, "'/FileName' in pdf.Root.PieceInfo.Numerel"), "False");
  }
}

TEST_F(SavePdf, RefusedRenamesLeaveBothFilesAsTheyWere) {
  const auto taken = dir / "taken.pdf";
  write_file(taken, "another document");
  std::filesystem::create_directory(dir / "folder");
  const struct {
    const char* name;
    std::filesystem::path target;
    numerel::ErrorCode code;
    // An empty `message_start` marks a BadRequest case, which is checked for a non-empty
    // "explanation" note instead of a message prefix.
    const char* message_start;  // of the note "message", or "" for a BadRequest
  } cases[] = {
      {"taken", taken, numerel::OtherIoError, "rename("},
      {"a folder", dir / "folder", numerel::OtherIoError, "rename("},
      {"missing folder", dir / "nowhere" / "x.pdf", numerel::NotFound, "rename("},
      {"no file name", dir.path().string() + "/", numerel::BadRequest, ""},
      {"dot", dir / "folder" / ".", numerel::BadRequest, ""},
      {"dot dot", dir / "folder" / "..", numerel::BadRequest, ""},
      {"line feed", dir / "a\nb.pdf", numerel::BadRequest, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = write_original("source.pdf");
    auto stamped = stamp(one_stamp(file));
    ASSERT_TRUE(stamped);
    // The stamp is made first and succeeds, so a refusal comes from the save's target alone.
    auto saved = save(std::move(*stamped), c.target);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code(), c.code);
    const auto& notes = saved.error().message().notes();
    // `rfind(prefix, 0) == 0` holds only when the message begins with the prefix.
    if (*c.message_start)
      EXPECT_EQ(notes.at("message").rfind(c.message_start, 0), 0u) << notes.at("message");
    else
      EXPECT_FALSE(notes.at("explanation").empty());
    // Both the source and the unrelated file at the taken name must keep their bytes after a
    // refused save.
    EXPECT_EQ(read_file(file), original);
    EXPECT_EQ(read_file(taken), "another document");
  }
}

TEST_F(SavePdf, AnOldNameThatCannotBeRecordedIsNotRenamed) {
  // A line feed in the old name would break the one-line "% File Renamed:" record, so the rename
  // is refused as a BadRequest, the source keeps its bytes and the new name is never made.
  const auto file = write_original("two\nlines.pdf");
  auto stamped = stamp(one_stamp(file));
  ASSERT_TRUE(stamped);
  auto saved = save(std::move(*stamped), dir / "new.pdf");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code(), numerel::BadRequest);
  EXPECT_EQ(read_file(file), original);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.pdf"));
}

}  // namespace
}  // namespace numerengine::testing
