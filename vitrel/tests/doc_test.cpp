/*
 * Exercises the document object: a new document's trailer and catalog, numbering of indirect
 * objects and streams, lookups through the cross-reference table, release of held objects by Close
 * and ScopedDoc, and file creation by Doc::Create. CosDoc tests use the fixture's documents, which
 * its TearDown closes. CosDocCreate tests work in a temporary folder and close what they create.
 * Objects are compared through their debug text, and file effects are checked through the file
 * system and /proc/self/fd.
 */
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "platform/utf8.hpp"
#include "tool_output.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/xreftable.hpp"

namespace Cos {
namespace {

using testing_support::debug_text;
using testing_support::TempFolder;
using testing_support::wide_path;

class CosDoc : public testing_support::DocTest {};

// The catalog holds number 1, and each new indirect object or stream takes the next number in
// order. AddIndirect returns a reference whose debug text is "N 0 R", while GetObject returns the
// object itself.
TEST_F(CosDoc, ANewDocumentHasItsCatalogAsObjectOne) {
  EXPECT_EQ(debug_text(doc->GetTrailer()), "<</Root 1 0 R>>");
  EXPECT_EQ(debug_text(doc->GetObject({1, 0})), "<<>>");
  EXPECT_EQ(doc->NextObjectNumber(), 2u);
  EXPECT_EQ(doc->GetFileName(), "");
  const RefCPtr<Obj> number = NewNumber(doc, 7);
  EXPECT_EQ(debug_text(doc->AddIndirect(number)), "2 0 R");
  EXPECT_EQ(debug_text(doc->AddIndirect(NewNull(doc))), "3 0 R");
  EXPECT_EQ(debug_text(doc->AddStream("abc")), "4 0 R");
  EXPECT_EQ(doc->GetObject({2, 0}), number);
  EXPECT_EQ(debug_text(doc->GetObject({4, 0})), "<</Length 3>> stream ...");
  // Numbering an indirect object again keeps its number.
  EXPECT_EQ(debug_text(doc->AddIndirect(number)), "2 0 R");
  // Renumbering object 2 used no new number, so 5 comes next.
  EXPECT_EQ(doc->NextObjectNumber(), 5u);
}

TEST_F(CosDoc, NewStreamIsDirectWithItsLength) {
  // The embedded NUL must survive: the recorded call is 24 bytes, made of 21 of prefix and
  // dictionary text plus "a", NUL and "b".
  const RefCPtr<Obj> stream = doc->NewStreamFromBytes(std::string("a\0b", 3));
  EXPECT_FALSE(stream->IsIndirect());
  EXPECT_EQ(debug_text(stream), "<</Length 3>> stream ...");
  testing_support::RecordingWriter writer;
  stream->Accept(writer);
  EXPECT_EQ(writer.calls, std::vector<std::string>{std::string("Stream <</Length 3>> a\0b", 24)});
}

// Entries set by hand cover each case. The free entry 2 yields a fresh direct null on each lookup.
// Entry 4, compressed inside itself, yields null.
TEST_F(CosDoc, GetObjectOfAnUncachedObjectFollowsTheTable) {
  XRefTable& table = doc->GetXRefTable();
  table.Set(2, 0, 0, XRefEntry::FREE);
  table.Set(3, 0, 120, XRefEntry::IN_USE);
  table.Set(4, 0, 4, XRefEntry::COMPRESSED);  // the object stream itself
  table.Set(5, 0, 3, XRefEntry::COMPRESSED);  // inside object stream 3
  // Numbers 0 to 7 now exist, so 7 has no entry set and 8 is past the end.
  table.Resize(8);
  EXPECT_TRUE(doc->GetObject({2, 0})->IsNull());
  EXPECT_FALSE(doc->GetObject({2, 0})->IsIndirect());
  EXPECT_TRUE(doc->GetObject({4, 0})->IsNull());
  // These lookups the document cannot resolve: an in-use object at an offset, one inside object
  // stream 3, and generation 1 of entry 4, whose generation is 0.
  const std::function<void()> not_implemented[] = {[&] {
                                                     doc->GetObject({3, 0});
                                                   },
                                                   [&] {
                                                     doc->GetObject({5, 0});
                                                   },
                                                   [&] {
                                                     doc->GetObject({4, 1});
                                                   }};
  for (const auto& call : not_implemented) EXPECT_THROW(call(), NotImplemented);
  try {
    doc->GetObject({7, 0});
    FAIL();
  } catch (const BadObjectRefError& error) {
    EXPECT_STREQ(error.what(), "The object ref 7 0 R is not in the xref table.");
  }
  // Past the table's end the table itself throws, not the document.
  EXPECT_THROW(doc->GetObject({8, 0}), XRefTableException);
}

TEST_F(CosDoc, CloseReleasesEveryObjectTheDocumentHeld) {
  RefCPtr<Obj> kept = NewDict(doc);
  doc->AddIndirect(kept);
  kept->Set("Self", doc->AddIndirect(kept));  // a reference back: no cycle of counts
  // The counts are this handle and the document's hold. The ObjRef stored under Self does not
  // count toward kept.
  EXPECT_EQ(kept->RefCount(), 2);
  // Close drops the document's hold on kept, leaving this test's handle as the only one.
  doc->Close();
  EXPECT_EQ(kept->RefCount(), 1);
  EXPECT_EQ(doc->RefCount(), 3);  // this handle, the object's and its reference's
}

TEST_F(CosDoc, ScopedDocClosesWhatItHolds) {
  RefCPtr<Obj> catalog;
  {
    // ScopedDoc closes its document when the scope ends.
    ScopedDoc scoped(Doc::New());
    catalog = scoped->GetObject({1, 0});
    // The two counts are the local handle and the document's hold, which is gone after the scope.
    EXPECT_EQ(catalog->RefCount(), 2);
  }
  EXPECT_EQ(catalog->RefCount(), 1);
  EXPECT_EQ(catalog->GetDoc()->RefCount(), 1);  // only the catalog keeps it now
  // Release hands the document out, so the temporary ScopedDoc closes nothing and the caller must
  // call Close.
  const RefCPtr<Doc> handed = ScopedDoc(Doc::New()).Release();
  EXPECT_EQ(debug_text(handed->GetTrailer()), "<</Root 1 0 R>>");  // handed over, not closed
  handed->Close();
}

class CosDocCreate : public ::testing::Test {
 protected:
  TempFolder folder;
};

// Without overwrite, Create throws FileAlreadyExistsError naming the path and leaves the bytes
// alone. With overwrite it truncates the file to zero bytes.
TEST_F(CosDocCreate, RefusesAnExistingFileUnlessToldToOverwrite) {
  const auto path = folder.write("sheet.pdf", "keep me");
  try {
    Doc::Create(wide_path(path), false);
    FAIL();
  } catch (const FileAlreadyExistsError& error) {
    EXPECT_EQ(error.what(), "Cannot create file because it already exists: " + path.string());
  }
  EXPECT_EQ(numerel_test::read_file(path), "keep me");
  const RefCPtr<Doc> doc = Doc::Create(wide_path(path), true);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(doc->GetFileName(), path.string());
  doc->Close();
}

// A missing parent folder gives FileOpenFailedError, and no file appears.
TEST_F(CosDocCreate, AMissingFolderFailsToOpen) {
  const auto path = folder.path() / "missing" / "sheet.pdf";
  try {
    Doc::Create(wide_path(path), false);
    FAIL();
  } catch (const FileOpenFailedError& error) {
    EXPECT_EQ(error.what(), "Error while attempting to open file " + path.string());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CosDocCreate, PathBytesThatAreNoUtf8SurviveAndTheFileIsCloseOnExec) {
  // The name holds bytes that are not valid UTF-8 next to a valid two-byte sequence. wide_path
  // maps them losslessly, so the created file must carry exactly these bytes.
  const std::string name = std::string("label-\xff\xc3(") + "\xc3\xa9.pdf";
  const std::filesystem::path path = folder.path() / name;
  const RefCPtr<Doc> doc = Doc::Create(wide_path(path), false);
  EXPECT_EQ(doc->GetFileName(), path.native());
  EXPECT_TRUE(std::filesystem::exists(path));
  int flags = -1;
  // Each descriptor link is compared with the path, and the matching descriptor's flags are read
  // with F_GETFD.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) == path)
      flags = ::fcntl(std::stoi(fd.path().filename().string()), F_GETFD);
  }
  // The document keeps its file open until Close, so a matching descriptor must exist.
  ASSERT_NE(flags, -1);
  EXPECT_TRUE(flags & FD_CLOEXEC);
  doc->Close();
}

}  // namespace
}  // namespace Cos
