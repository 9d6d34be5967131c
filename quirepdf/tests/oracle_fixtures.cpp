/*
 * Builds the PDF files for the oracle test by hand. IncrementalEdit holds a whole file, appends "N
 * G obj" bodies to its end, keeps one table line per listed number, and finish writes a classic
 * table, the trailer and a startxref naming that table. Offsets come from the current file length,
 * so every object must be appended before finish. oracle_source_pdf starts from a bare header, so
 * its single update is the whole file. The other two builders read the previous file's startxref
 * to fill /Prev, and the hybrid one deflates an object stream and a cross-reference stream with
 * zlib.
 */
#include "oracle_fixtures.hpp"

#include <zlib.h>

#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

namespace quirepdf::testing {
namespace {

std::string stream_object(std::string_view dictionary_entries, std::string_view data) {
  // /Length counts only the data; the "\n" that comes before "endstream" is not part of it.
  return fmt::format("<<{}/Length {}>>\nstream\n{}\nendstream", dictionary_entries, data.size(),
                     data);
}

std::string deflated(std::string_view data) {
  // compressBound gives the worst-case size; compress stores the real size back in size, and the
  // buffer is then shrunk to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const auto* in = reinterpret_cast<const Bytef*>(data.data());
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, in, static_cast<uLong>(data.size())) !=
      Z_OK) {
    throw std::runtime_error("compress failed");
  }
  out.resize(size);
  return out;
}

// The offset of the table that the file's last "startxref" names.
std::uint64_t last_startxref(std::string_view file) {
  const std::size_t keyword = file.rfind("startxref");
  // The 9 skips the keyword itself; stoull skips the newline after it and stops at the first byte
  // that is not a digit.
  return std::stoull(std::string(file.substr(keyword + 9)));
}

// A cross-reference stream row with /W [1 2 1].
std::string row(int type, std::uint64_t second, std::uint64_t third) {
  // Field 1 takes one byte, field 2 two bytes with the high byte first, and field 3 one byte; for
  // example, second 0x1234 is written as 0x12 then 0x34.
  return {static_cast<char>(type), static_cast<char>((second >> 8) & 0xFF),
          static_cast<char>(second & 0xFF), static_cast<char>(third & 0xFF)};
}

constexpr std::string_view kPage1Content = "BT /F1 12 Tf 72 720 Td (Caf\xE9 page 1) Tj ET";
constexpr std::string_view kSharedContent =
    "q 1 0 0 1 72 72 cm 0.5 g 0 0 100 50 re f Q\nBT /F#322 10 Tf (\\(x\\)) Tj ET";

}  // namespace

std::uint64_t IncrementalEdit::append_object(std::uint32_t number, std::uint16_t generation,
                                             std::string_view body) {
  // The offset is the file length before the append, so it points at the "N G obj" line, which is
  // what a table entry names.
  const std::uint64_t offset = file_.size();
  file_ += fmt::format("{} {} obj\n{}\nendobj\n", number, generation, body);
  return offset;
}

void IncrementalEdit::list(std::uint32_t number, std::uint16_t generation, std::uint64_t offset) {
  // The format yields exactly 20 bytes (10 + 1 + 5 + 1 + 1 + 2). Because the map is keyed by
  // number, listing the same number twice keeps only the last line.
  entries_[number] = fmt::format("{:010} {:05} n\r\n", offset, generation);
}

void IncrementalEdit::list_free(std::uint32_t number, std::uint16_t next_generation) {
  // A free entry has offset 0 and carries the generation that the next use of the number must
  // have.
  entries_[number] = fmt::format("{:010} {:05} f\r\n", 0, next_generation);
}

std::string IncrementalEdit::finish(std::string_view trailer_entries) {
  // The table starts where "xref" is about to be written, and that offset is what startxref names.
  const std::uint64_t table = file_.size();
  file_ += "xref\n";
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto run_end = std::next(it);
    std::uint32_t count = 1;
    while (run_end != entries_.end() && run_end->first == it->first + count) ++run_end, ++count;
    file_ += fmt::format("{} {}\n", it->first, count);
    for (; it != run_end; ++it) file_ += it->second;
  }
  file_ += fmt::format("trailer\n<<{}>>\nstartxref\n{}\n%%EOF\n", trailer_entries, table);
  return file_;
}

std::string oracle_source_pdf() {
  // The comment line after the header holds bytes above 127, which by PDF convention marks the
  // file as binary.
  IncrementalEdit pdf("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  pdf.object(1, 0,
             "<</Type/Catalog/Pages 2 0 R/Lang(en-GB)"
             "/ViewerPreferences<</DisplayDocTitle true/Direction/L2R>>"
             "/OpenAction[3 0 R/XYZ null null 0]>>");
  pdf.object(2, 0, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 3/MediaBox[0 0 612 792]>>");
  pdf.object(3, 0,
             "<</Type/Page/Parent 2 0 R/Resources 6 0 R/Contents 5 0 R"
             "/CropBox[0.5 -0.25 611.5 791.75]>>");
  pdf.object(4, 0, "<</Type/Pages/Parent 2 0 R/Kids[7 0 R 8 0 R]/Count 2/Rotate 90>>");
  // The stream's /Length is the indirect object 9, which is written later from the same content.
  pdf.object(5, 0, fmt::format("<</Length 9 0 R>>\nstream\n{}\nendstream", kPage1Content));
  pdf.object(6, 0,
             "<</Font<</F1 10 0 R/F#322 11 0 R>>/ProcSet[/PDF/Text]"
             "/ExtGState<</GS#20one<</CA .5/ca 0.75/LW 1./D[[3 2]0]>>>>>>");
  pdf.object(7, 0,
             "<</Type/Page/Parent 4 0 R/Resources 6 0 R/Contents[5 0 R 12 0 R]/UserUnit 1.5>>");
  pdf.object(8, 0,
             "<</Type/Page/Parent 4 0 R/Resources<</Font<</F1 10 0 R>>>>/Contents 12 0 R"
             "/Annots[]>>");
  // Object 9 is the size of kPage1Content, which is exactly the data between "stream\n" and
  // "\nendstream".
  pdf.object(9, 0, std::to_string(kPage1Content.size()));
  pdf.object(10, 0,
             "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</Type/Encoding"
             "/BaseEncoding/WinAnsiEncoding/Differences[32/space 128/Euro/a#C3#A9/#E9t#E9]>>>>");
  pdf.object(11, 0,
             "<</Type/Font/Subtype/Type1/BaseFont/Times#2DRoman/FirstChar 32/LastChar 34"
             "/Widths[250 333 408]>>");
  pdf.object(12, 0, stream_object("", kSharedContent));
  pdf.object(13, 0,
             "<</Title(Caf\\351 \\(menu\\) \\\\ tab\\there)/Author<FEFF00E9006C00E8>"
             "/Subject<48 65 6c 6C 6f 7>/Keywords(line\\\ncontinued)/Producer(\\0531\\53\\101)"
             "/CreationDate(D:20240102030405+01'00')/Raw(\xE9\xFF\x80 (nested) done)/Empty()"
             "/Custom#20Key[1 -2 +3 4.5 -.5 007 0.000001 -0 123456789012]"
             "/Nested[[1[2[3<<>>]]]<</A<</B[true false null]>>>>]>>");
  pdf.object(14, 0, "<</Orphan true/Note(nothing refers to me)>>");
  // /Size is one more than the highest number, 14.
  return pdf.finish(
      "/Size 15/Root 1 0 R/Info 13 0 R"
      "/ID[<0123456789ABCDEF0123456789ABCDEF><0123456789ABCDEF0123456789ABCDEF>]");
}

std::string oracle_prev_chain_pdf() {
  const std::string source = oracle_source_pdf();
  // Each update copies the previous file whole, so the earlier sections keep their offsets.
  IncrementalEdit first(source);
  first.object(8, 0,
               "<</Type/Page/Parent 4 0 R/Resources<</Font<</F1 10 0 R>>>>/Contents 12 0 R"
               "/Annots[15 0 R]/Rotate 270>>");
  first.object(15, 0,
               "<</Type/Annot/Subtype/Text/Rect[100 100 120.5 120.5]/Contents<FEFF004F006B>"
               "/NM(a\\(1\\))/P 8 0 R>>");
  // Frees 14 with next generation 1, which the second update then uses as "14 1".
  first.list_free(14, 1);
  const std::string once =
      first.finish(fmt::format("/Size 16/Root 1 0 R/Info 13 0 R/Prev {}", last_startxref(source)));

  IncrementalEdit second(once);
  // The second update lists 14 and 15, so its table has a single subsection, "14 2".
  second.object(14, 1,
                "<</Type/Annot/Subtype/Popup/Parent 15 0 R/Rect[120 120 240 180]/Open false>>");
  second.object(15, 0,
                "<</Type/Annot/Subtype/Text/Rect[100 100 120.5 120.5]/Contents<FEFF004F006B>"
                "/NM(a\\(1\\))/P 8 0 R/Popup 14 1 R>>");
  return second.finish(
      fmt::format("/Size 16/Root 1 0 R/Info 13 0 R/Prev {}", last_startxref(once)));
}

std::string oracle_hybrid_pdf() {
  const std::string source = oracle_source_pdf();
  IncrementalEdit edit(source);
  edit.object(7, 0, "<</Type/Page/Parent 4 0 R/Resources 6 0 R/Contents 12 0 R/Rotate 180>>");

  // Objects 11 (a new version) and 16 (new) go into object stream 15.
  const std::string font =
      "<</Type/Font/Subtype/Type1/BaseFont/Times#2DRoman/FirstChar 32/LastChar 34"
      "/Widths[250 333 408.5]/Name/F#322>>";
  const std::string info =
      "<</Title(Hybrid \\(edited\\))/ModDate(D:20240203)/Versions[1 2.5<</Nested<C3A9>>>]>>";
  // Pairs of object number and offset: 11 at 0, and 16 just after the font and the "\n" that
  // separates them. /First is the header's length, so these offsets count from the first byte
  // after it.
  const std::string header = fmt::format("11 0 16 {} ", font.size() + 1);
  const std::string contents = header + font + "\n" + info;
  const std::uint64_t object_stream = edit.append_object(
      15, 0,
      stream_object(fmt::format("/Type/ObjStm/N 2/First {}/Filter/FlateDecode", header.size()),
                    deflated(contents)));

  // Cross-reference stream 17 lists 11, 15 and 16; the table lists 7 and 17.
  const std::string rows = row(2, 15, 0) + row(1, object_stream, 0) + row(2, 15, 1);
  const std::uint64_t xref_stream = edit.append_object(
      17, 0,
      stream_object("/Type/XRef/W[1 2 1]/Index[11 1 15 2]/Size 18/Filter/FlateDecode",
                    deflated(rows)));
  // Only 7 and 17 go into the classic table; 11, 15 and 16 are reached through the cross-reference
  // stream.
  edit.list(17, 0, xref_stream);
  // /Prev names the source's table, and /XRefStm names stream 17.
  return edit.finish(fmt::format("/Size 18/Root 1 0 R/Info 16 0 R/Prev {}/XRefStm {}",
                                 last_startxref(source), xref_stream));
}

}  // namespace quirepdf::testing
