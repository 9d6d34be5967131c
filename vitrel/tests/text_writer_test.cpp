/*
 * Tests the text writer and the document's Write path by comparing exact output text. The
 * fixture's written helper frames one object with BeginObject, Accept and EndObject on a fresh
 * stream, using "\n" line ends and the 79 and 2 arguments every test here passes; the expected
 * text shows lines kept under column 79 and a two-space indent. Other tests call the writer's
 * token, comment, table, trailer and seek methods directly. xref_lines rebuilds the expected
 * cross-reference entries by searching the expected body for object headers, so the offsets follow
 * from the text rather than being typed in.
 */
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/text_writer.hpp"

namespace Cos {
namespace {

class CosTextWriter : public testing_support::DocTest {
 protected:
  // The object as the writer puts it into a file, between "obj" and "endobj".
  std::string written(const RefCPtr<Obj>& obj) {
    // A fresh stream means the returned text holds only this object's definition; Accept hands the
    // object to the writer as a visitor between the header and "endobj".
    std::stringstream out;
    TextWriter writer(out, "\n", 79, 2);
    writer.BeginObject(obj->GetKey());
    obj->Accept(writer);
    writer.EndObject();
    return out.str();
  }
  // Gives the object the next free number in doc and returns the same pointer, so it can be built
  // and linked in one expression.
  RefCPtr<Obj> indirect(const RefCPtr<Obj>& obj) {
    doc->AddIndirect(obj);
    return obj;
  }
};

// getline drops each "\n", and a final line end yields no empty last line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The offsets of each "N 0 obj" in `body`, by object number, found in the text itself.
std::string xref_lines(const std::string& body, std::uint32_t count) {
  // Object 0 heads the free list with generation 65535. Each entry is 20 bytes: ten-digit offset,
  // blank, five-digit generation, blank, type, blank, "\n".
  std::string lines = "0000000000 65535 f \n";
  for (std::uint32_t n = 1; n < count; ++n) {
    // The leading "\n" keeps a search for "1 0 obj" from matching inside "21 0 obj"; at + 1 skips
    // that newline. Example: "4 0 obj" follows the nine-byte header, so at is 8 and the entry is
    // "0000000009 00000 n \n".
    const auto at = body.find("\n" + std::to_string(n) + " 0 obj\n");
    EXPECT_NE(at, std::string::npos) << n;
    const std::string offset = std::to_string(at + 1);
    lines += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
  }
  return lines;
}

TEST_F(CosTextWriter, ASmallDocumentFollowsTheFileLayout) {
  // Object 1, the catalog, exists before the test adds anything, so the new objects take numbers
  // 2, 3 and 4.
  const RefCPtr<Obj> catalog = doc->GetObject({1, 0});
  const RefCPtr<Obj> pages = indirect(NewDict(doc));
  const RefCPtr<Obj> page = indirect(NewDict(doc));
  const RefCPtr<Obj> contents = doc->AddStream("BT ET");
  catalog->Set("Type", NewName(doc, "Catalog"));
  // Passing pages, already numbered 2, back through AddIndirect keeps that number; the expected
  // "Size 5" shows no fifth object is made.
  catalog->Set("Pages", doc->AddIndirect(pages));
  pages->Set("Type", NewName(doc, "Pages"));
  const RefCPtr<Obj> kids = NewArray(doc);
  kids->PushBack(page);
  pages->Set("Kids", kids);
  pages->Set("Count", NewNumber(doc, 1));
  page->Set("Type", NewName(doc, "Page"));
  page->Set("Parent", doc->AddIndirect(pages));
  const RefCPtr<Obj> box = NewArray(doc);
  for (const int v : {0, 0, 612, 792}) box->PushBack(NewNumber(doc, v));
  page->Set("MediaBox", box);
  page->Set("Contents", contents);
  page->Set("Label", NewString(doc, "\xe9t\xe9"));  // octal escapes leave the fill at "0"

  std::stringstream out;
  // nullptr means no earlier table seeds the section.
  doc->Write(out, "%PDF-1.4\n", nullptr);
  // Newest first: the stream, the page, the page tree, the catalog.
  const std::string body =
      "%PDF-1.4\n"
      "4 0 obj\n  <</Length 5>>\nstream\nBT ET\nendstream\nendobj\n"
      "3 0 obj\n  <</Type /Page\n    /Parent 2 0 R\n    /MediaBox [0 0 612 792]\n"
      "    /Contents 4 0 R\n    /Label (\\351t\\351)>>\nendobj\n"
      "2 0 obj\n  <</Type /Pages\n    /Kids [3 0 R]\n    /Count 1>>\nendobj\n"
      "1 0 obj\n  <</Type /Catalog\n    /Pages 2 0 R>>\nendobj\n";
  // The table starts right after the body, so startxref equals the body's length.
  const std::string xref_at = std::to_string(body.size());
  // The startxref value is padded with blanks to ten characters, e.g. a three-digit offset gets
  // seven blanks.
  EXPECT_EQ(out.str(), body + "xref\n0 5\n" + xref_lines(body, 5) +
                           "trailer\n<</Size 5\n  /Root 1 0 R>>\nstartxref\n" + xref_at +
                           std::string(10 - xref_at.size(), ' ') + "\n%%EOF");
  EXPECT_FALSE(page->IsDirty());
  // The newest object is written first, right after the nine-byte header.
  EXPECT_EQ(doc->GetXRefTable().Get(4).offset, 9u);
}

TEST_F(CosTextWriter, NullsEmptiesAndIndirectValues) {
  const RefCPtr<Obj> null_object = doc->AddIndirect(NewNull(doc));  // 2
  const RefCPtr<Obj> held = indirect(NewDict(doc));                 // 3
  const RefCPtr<Obj> dict = indirect(NewDict(doc));                 // 4
  dict->Set("Gone", NewNull(doc));
  dict->Set("Empty", NewArray(doc));
  dict->Set("EmptyDict", NewDict(doc));
  const RefCPtr<Obj> nulls = NewArray(doc);
  nulls->PushBack(NewNull(doc));
  nulls->PushBack(null_object);
  dict->Set("Nulls", nulls);
  dict->Set("Held", held);  // stored as the object itself, written as a reference
  // A dictionary entry whose value is a direct null is dropped, while a null inside an array stays
  // as the token "null"; the indirect null and the held dictionary appear as references, and empty
  // containers as "[]" and "<<>>".
  EXPECT_EQ(written(dict),
            "4 0 obj\n  <</Empty []\n    /EmptyDict <<>>\n    /Nulls [null 2 0 R]\n"
            "    /Held 3 0 R>>\nendobj\n");
  EXPECT_TRUE(held->IsDirty());  // its own definition is still to be written
}

TEST_F(CosTextWriter, TruthValuesAreTokensLikeAnyOther) {
  std::stringstream out;
  TextWriter writer(out, "\n", 79, 2);
  // BeginObject takes a bare key, so no document object is needed to frame a value.
  writer.BeginObject({7, 0});
  writer.VisitTrue();
  writer.EndObject();
  writer.BeginObject({8, 0});
  writer.VisitFalse();
  writer.EndObject();
  EXPECT_EQ(out.str(), "7 0 obj\n  true\nendobj\n8 0 obj\n  false\nendobj\n");
}

// Each inner array holds 30 six-digit numbers, about 210 characters, so the writer must wrap
// inside them.
TEST_F(CosTextWriter, LongArraysWrapBeforeColumn79AndLongTokensStay) {
  const RefCPtr<Obj> outer = indirect(NewArray(doc));
  std::vector<std::string> tokens{"["};
  for (int i = 0; i < 3; ++i) {
    RefCPtr<Obj> inner = NewArray(doc);
    tokens.push_back("[");
    for (int v = 0; v < 30; ++v) {
      inner->PushBack(NewNumber(doc, 100000 + v));
      tokens.push_back(std::to_string(100000 + v));
    }
    tokens.push_back("]");
    outer->PushBack(inner);
  }
  const std::string long_text(100, 'x');
  outer->PushBack(NewString(doc, long_text));
  tokens.push_back("(" + long_text + ")");
  tokens.push_back("]");

  const auto lines = lines_of(written(outer));
  ASSERT_GE(lines.size(), 10u);
  std::vector<std::string> seen;
  // Skips the header line and the "endobj" line and checks only the object's body.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find(long_text) == std::string::npos) {
      EXPECT_LT(line.size(), 79u) << line;
    }
    EXPECT_EQ(line.rfind("  ", 0), 0u) << "indented: " << line;
    if (i > 1) {
      // The first body line is indented two blanks, every continuation line four.
      EXPECT_EQ(line.rfind("    ", 0), 0u) << "continuation indented: " << line;
    }
    // Blanks around brackets let the whitespace split yield "[" and "]" as tokens, so the token
    // sequence is compared wherever the wraps fall.
    std::string spaced;
    for (const char c : line) {
      if (c == '[' || c == ']') {
        spaced += ' ';
        spaced += c;
        spaced += ' ';
      } else {
        spaced += c;
      }
    }
    std::istringstream words(spaced);
    for (std::string word; words >> word;) seen.push_back(word);
  }
  EXPECT_EQ(seen, tokens);
  const auto with_long = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(long_text) != std::string::npos;
  });
  ASSERT_NE(with_long, lines.end());
  // The 102-character string is not moved to a line of its own; it stays after the closing bracket
  // of the third inner array.
  EXPECT_NE(with_long->find("] (" + long_text + ")"), std::string::npos)
      << "a token longer than a line is written where it is: " << *with_long;
}

TEST_F(CosTextWriter, CommentsAndLineEnds) {
  std::stringstream out;
  TextWriter writer(out, "\r\n", 79, 2);
  // Text that already ends in a line end gets no second one, while "1" is ended before the comment
  // starts.
  writer.WriteTokenText("%PDF-1.4\r\n");
  writer.WriteTokenText("1");
  // Each line break in the comment, CRLF or bare LF, starts a new "%" line ended with the writer's
  // own line end.
  writer.WriteComment("first\r\nsecond\nthird");
  writer.WriteTokenText("2");
  writer.BeginTable();
  // With a two-byte line end no blank precedes it, so the entry stays 20 bytes: 18 characters plus
  // "\r\n".
  writer.WriteEntry({0, 17, XRefEntry::IN_USE});
  EXPECT_EQ(out.str(),
            "%PDF-1.4\r\n1\r\n%first\r\n%second\r\n%third\r\n2\r\nxref\r\n0000000017 00000 n\r\n");
  std::stringstream cr;
  TextWriter old_mac(cr, "\r", 79, 2);
  old_mac.WriteEntry({0, 1, XRefEntry::IN_USE});
  old_mac.VisitStream(NewDict(doc),
                      doc->NewStreamFromBytes("")->GetReaderFactory()->CreateReader());
  // With a one-byte "\r" a blank pads the entry to 20 bytes, and the "stream" keyword is still
  // followed by "\r\n", since PDF does not allow a lone CR there.
  EXPECT_EQ(cr.str(), "0000000001 00000 n \r<<>>\rstream\r\n\rendstream");
}

TEST_F(CosTextWriter, PatchPrevOffsetsRewritesTheValuesInPlace) {
  std::stringstream out;
  TextWriter writer(out, "\n", 79, 2);
  writer.WriteTokenText("%PDF-1.4\n");
  writer.WriteTrailer(doc, false);
  const std::uint64_t first_section = 9;
  // The second trailer refers back with /Prev to the first section, which started at offset 9
  // after the header.
  writer.WriteRaw("\n");
  writer.WriteTrailer(doc, false);
  const std::string original = out.str();
  const auto prev = original.find("/Prev ");
  ASSERT_NE(prev, std::string::npos);
  // The /Prev value is padded with blanks to ten characters, leaving room to rewrite it in place.
  EXPECT_EQ(original.substr(prev, 16), "/Prev " + std::to_string(first_section) + "         ");
  writer.Seek(prev + 6);
  writer.WriteRaw("77");
  writer.Seek(original.size());
  // Called at the end of the output, it rewrites the damaged value and returns the position to the
  // end, as the Tell check shows.
  writer.PatchPrevOffsets();
  EXPECT_EQ(out.str(), original);
  EXPECT_EQ(writer.Tell(), original.size());
}

TEST_F(CosTextWriter, APriorTableSeedsTheSectionAndTheDocumentKeepsEarlierEntries) {
  auto prior = std::make_unique<XRefTable>();
  prior->Set(9, 0, 1234, XRefEntry::IN_USE);
  std::stringstream out;
  doc->Write(out, "%PDF-1.4\n", std::move(prior));
  // The prior table's entry for object 9 becomes its own subsection "9 1" next to "0 2" for the
  // objects written now.
  EXPECT_NE(out.str().find("xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
                           "9 1\n0000001234 00000 n \ntrailer\n"),
            std::string::npos)
      << out.str();
  doc->GetObject({1, 0})->Set("Changed", NewNumber(doc, 1));
  // An empty header appends an update section to the same stream.
  doc->Write(out, "", nullptr);
  // Entries from the earlier section remain in the document's table, while object 1's entry takes
  // the newer offset.
  EXPECT_EQ(doc->GetXRefTable().Get(9).offset, 1234u);
  EXPECT_GT(doc->GetXRefTable().Get(1).offset, 9u) << "the newer section wins";
}

TEST_F(CosTextWriter, AFailedStreamIsRefusedBeforeAnythingIsWritten) {
  std::stringstream out;
  out.setstate(std::ios_base::failbit);
  // The constructor checks the stream's state first, and Write reports the same condition as a
  // WriterError with the message below.
  EXPECT_THROW(TextWriter(out, "\n", 79, 2), BadStreamError);
  try {
    doc->Write(out, "%PDF-1.4\n", nullptr);
    FAIL();
  } catch (const WriterError& error) {
    EXPECT_STREQ(error.what(), "The std::ostream passed to the Writer was bad() or failed().");
  }
  out.clear();
  // Nothing reached the stream before the refusal.
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace Cos
