/*
 * Writes a document as text by serving as the DocWriter each object visits. Tokens are laid out
 * with wrapping at m_maxLineLength and one indent step per open object, array or dictionary, while
 * m_column and m_onLine track the output column. BeginObject records each object's offset in
 * m_entries. WriteTrailer then writes that cross-reference section, as a table or through an
 * XRefTableStreamer, followed by the trailer, startxref and %%EOF, and hands the entries to the
 * document. Top-level /Prev values in a trailer are written at a fixed width and their positions
 * kept, so PatchPrevOffsets can overwrite them afterward.
 */
#include "vitrel/text_writer.hpp"

#include <utility>

#include "vitrel/cosconv.hpp"
#include "vitrel/doc.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/obj.hpp"
#include "vitrel/xref_table_streamer.hpp"

namespace Cos {
namespace {

// Stream data is copied in blocks of this many bytes.
constexpr std::size_t kStreamChunk = 8192;
constexpr std::size_t kPaddedWidth = 10;

// Every cross-reference entry line ends in two characters: a lone LF or CR gets a blank before it,
// and CR LF is kept as is.
std::string entry_line_end(const std::string& line_end) {
  if (line_end == "\n") return " \n";
  if (line_end == "\r\n") return "\r\n";
  return " \r";
}

// Decimal, then blanks up to 10 characters, so that a later patch fits in place.
std::string padded(std::uint64_t value) {
  std::string text = std::to_string(value);
  // The value 1234 becomes "1234" and six blanks; a longer number is left whole.
  if (text.size() < kPaddedWidth) text.append(kPaddedWidth - text.size(), ' ');
  return text;
}

// A number with the exact decimal text of an offset, which may not fit 32 signed bits.
RefCPtr<Obj> offset_number(const RefCPtr<Doc>& doc, std::uint64_t value) {
  return RefCPtr<Obj>(new Number(doc, static_cast<double>(value), std::to_string(value)));
}

}  // namespace

TextWriter::TextWriter(std::ostream& out, std::string line_end, int max_line_length,
                       int indent_step, std::unique_ptr<XRefTable> prior)
    : m_out(out),
      m_lineEnd(std::move(line_end)),
      m_maxLineLength(max_line_length),
      m_indentStep(indent_step),
      m_entryLineEnd(entry_line_end(m_lineEnd)),
      m_streamLineEnd(m_lineEnd == "\r" ? "\r\n" : m_lineEnd),
      m_entries(prior ? std::move(prior) : std::make_unique<XRefTable>()) {
  if (!m_out) throw BadStreamError();
}

TextWriter::~TextWriter() = default;

void TextWriter::Put(std::string_view bytes) {
  m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!m_out) throw StreamWriteError();
}

std::uint64_t TextWriter::Tell() {
  const std::ostream::pos_type position = m_out.tellp();
  if (!m_out || position == std::ostream::pos_type(-1)) throw StreamWriteError();
  return static_cast<std::uint64_t>(static_cast<std::streamoff>(position));
}

void TextWriter::Seek(std::uint64_t position) {
  m_out.seekp(static_cast<std::streamoff>(position));
  if (!m_out) throw StreamWriteError();
}

std::uint64_t TextWriter::CheckedOffset(std::uint64_t offset) const {
  if (offset > kMaxOffset) throw FileTooLargeError();
  return offset;
}

void TextWriter::FollowColumn(std::string_view written) {
  const std::size_t last_break = written.find_last_of("\r\n");
  if (last_break == std::string_view::npos) return;
  // For "ab\ncd" the last break is at 2 and the column becomes 5 − 2 − 1 = 2; text with no break
  // leaves the column as the caller set it.
  m_column = static_cast<int>(written.size() - last_break - 1);
  m_onLine = m_column > 0;
}

// Tokens on one line are joined with nothing between them; callers add Separator where a blank is
// needed.
void TextWriter::WriteToken(std::string_view token) {
  const int length = static_cast<int>(token.size());
  const int indent = static_cast<int>(m_indent.size());
  if (m_onLine) {
    // A token too long for any line stays where it is rather than leave a short line behind.
    if (m_column + length < m_maxLineLength || indent + length >= m_maxLineLength) {
      Put(token);
      m_column += length;
      return;
    }
    // With a limit of 80, indent 4 and column 70, a 12-character token gives 82, which is not
    // under 80, while 16 is under 80, so the token goes to a new indented line and ends at column
    // 16.
    Put(m_lineEnd);
  }
  Put(m_indent);
  Put(token);
  m_column = indent + length;
  m_onLine = true;
}

void TextWriter::WriteTokenText(std::string_view text) {
  // Strings and names may hold line breaks, so the column is worked out again from the text.
  WriteToken(text);
  FollowColumn(text);
}

void TextWriter::WriteRaw(std::string_view bytes) {
  if (bytes.empty()) return;
  // Raw bytes get no wrapping and no indent.
  Put(bytes);
  m_column += static_cast<int>(bytes.size());
  m_onLine = true;
  FollowColumn(bytes);
}

void TextWriter::Separator() {
  // When a blank would reach the limit, a line end separates instead and the next token is
  // indented.
  if (m_column + 1 < m_maxLineLength) {
    Put(" ");
    ++m_column;
  } else {
    LineEnd();
  }
}

void TextWriter::LineEnd() {
  Put(m_lineEnd);
  m_column = 0;
  m_onLine = false;
}

void TextWriter::Widen() { m_indent.append(static_cast<std::size_t>(m_indentStep), ' '); }

void TextWriter::Narrow() {
  const auto step = static_cast<std::size_t>(m_indentStep);
  // The indent never shrinks below empty.
  if (m_indent.size() >= step) m_indent.resize(m_indent.size() - step);
}

void TextWriter::StartDocument(const RefCPtr<Doc>& doc) { m_fileName = doc->GetFileName(); }

void TextWriter::WriteComment(std::string_view text) {
  // Each comment starts on a fresh line; an empty text writes one line holding only "%".
  if (m_onLine) LineEnd();
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", start);
    Put("%");
    Put(text.substr(start, end - start));
    LineEnd();
    if (end == std::string_view::npos) break;
    // A CR LF pair ends one line, not two.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    // A break at the very end gives no extra empty comment line, so "a\r\nb" writes "%a" and "%b".
    if (start == text.size()) break;
  }
}

void TextWriter::BeginObject(const ObjKey& key) {
  // The offset is taken before the header token is written.
  m_entries->Set(key.number, static_cast<std::int32_t>(key.generation), CheckedOffset(Tell()),
                 XRefEntry::IN_USE);
  WriteToken(std::to_string(key.number) + " " + std::to_string(key.generation) + " obj");
  LineEnd();
  Widen();
}

void TextWriter::EndObject() {
  // The indent drops first so that endobj lines up with the header.
  Narrow();
  LineEnd();
  WriteToken("endobj");
  LineEnd();
}

void TextWriter::VisitRef(const ObjKey& key) {
  WriteToken(std::to_string(key.number) + " " + std::to_string(key.generation) + " R");
}

void TextWriter::VisitNull() { WriteToken("null"); }
void TextWriter::VisitTrue() { WriteToken("true"); }
void TextWriter::VisitFalse() { WriteToken("false"); }
void TextWriter::VisitNumber(std::string_view text) { WriteTokenText(text); }
void TextWriter::VisitString(std::string_view text) { WriteTokenText(text); }
void TextWriter::VisitName(std::string_view text) { WriteTokenText(text); }

// An indirect object held in place of a reference is still written as one: its definition
// is its own object.
void TextWriter::WriteValue(const RefCPtr<Obj>& value) {
  if (value->IsIndirect()) {
    VisitRef(value->GetKey());
  } else {
    value->Accept(*this);
  }
}

void TextWriter::BeginArray() {
  WriteToken("[");
  Widen();
}

void TextWriter::VisitFirstElement(const RefCPtr<Obj>& element) { WriteValue(element); }

void TextWriter::VisitNextElement(const RefCPtr<Obj>& element) {
  Separator();
  WriteValue(element);
}

void TextWriter::EndArray() {
  WriteToken("]");
  Narrow();
}

void TextWriter::BeginDict() {
  WriteToken("<<");
  Widen();
  // m_dictDepth counts open dictionaries so that only the trailer's own /Prev is treated
  // specially.
  m_dictHasEntry = false;
  ++m_dictDepth;
}

void TextWriter::VisitFirstEntry(std::string_view key_text, const RefCPtr<Obj>& value) {
  WriteDictEntry(key_text, value);
}

void TextWriter::VisitNextEntry(std::string_view key_text, const RefCPtr<Obj>& value) {
  WriteDictEntry(key_text, value);
}

void TextWriter::WriteDictEntry(std::string_view key_text, const RefCPtr<Obj>& value) {
  // A direct null value drops its whole entry; an indirect one is still written as a reference.
  if (!value->IsIndirect() && value->IsNull()) return;
  // The first entry written follows "<<"; each further one starts a line.
  if (m_dictHasEntry) LineEnd();
  m_dictHasEntry = true;
  WriteToken(key_text);
  Separator();
  if (m_inTrailer && m_dictDepth == 1 && key_text == "/Prev") {
    WriteToken(padded(static_cast<std::uint64_t>(value->GetDouble())));
    // Tell() − 10 is where the padded field starts; the section index is that of the section just
    // marked, the last in m_xrefOffsets.
    m_prevValues.push_back({Tell() - kPaddedWidth, m_xrefOffsets.size() - 1});
  } else {
    WriteValue(value);
  }
}

void TextWriter::EndDict() {
  WriteToken(">>");
  Narrow();
  --m_dictDepth;
  // Back in an enclosing dictionary, whose entry holding this one is already written.
  m_dictHasEntry = true;
}

void TextWriter::VisitStream(const RefCPtr<Obj>& dict, std::unique_ptr<Reader> reader) {
  // The dictionary goes first; the data is copied raw, outside column tracking, until Read returns
  // 0.
  dict->Accept(*this);
  LineEnd();
  Put("stream");
  Put(m_streamLineEnd);
  char buffer[kStreamChunk];
  while (const std::size_t n = reader->Read(buffer, sizeof buffer)) Put({buffer, n});
  Put(m_lineEnd);
  Put("endstream");
  // Nine is the length of "endstream".
  m_column = 9;
  m_onLine = true;
}

void TextWriter::MarkXRefSection() { m_xrefOffsets.push_back(Tell()); }

void TextWriter::BeginTable() {
  if (m_onLine) LineEnd();
  // A section too far into the file is refused before it is marked.
  CheckedOffset(Tell());
  MarkXRefSection();
  Put("xref");
  LineEnd();
}

void TextWriter::BeginSubsection(std::uint32_t first, std::uint32_t count) {
  Put(std::to_string(first) + " " + std::to_string(count));
  LineEnd();
}

void TextWriter::WriteEntry(const XRefEntry& entry) {
  // WriteXRefEntry writes straight to m_out, not through Put.
  WriteXRefEntry(entry, m_out);
  Put(m_entryLineEnd);
}

void TextWriter::WriteTrailerDict(const RefCPtr<Obj>& trailer) {
  Put("trailer");
  LineEnd();
  // m_inTrailer turns on the /Prev handling in WriteDictEntry while the trailer is written.
  m_inTrailer = true;
  trailer->Accept(*this);
  m_inTrailer = false;
  LineEnd();
}

void TextWriter::WriteStartXref(std::uint64_t offset) {
  // m_startXref keeps where the startxref keyword begins; the offset after it is padded to ten
  // characters.
  m_startXref = Tell();
  Put("startxref");
  LineEnd();
  Put(padded(CheckedOffset(offset)));
  LineEnd();
}

void TextWriter::WriteTrailer(const RefCPtr<Doc>& doc, bool xref_stream) {
  std::unique_ptr<XRefTableStreamer> streamer;
  XRefTableWriter* table_writer = this;
  if (xref_stream) {
    // The stream is an object of its own, listed in the section it writes.
    const ObjKey key{doc->m_nextObjectNumber++, 0};
    m_entries->Set(key.number, 0, CheckedOffset(Tell()), XRefEntry::IN_USE);
    streamer = std::make_unique<XRefTableStreamer>(*this, doc, key);
    table_writer = streamer.get();
  }
  // Object 0 is set free with generation 65535 in every section.
  m_entries->Set(0, 65535, 0, XRefEntry::FREE);
  m_entries->Write(*table_writer);

  const RefCPtr<Obj> trailer = NewDict(doc);
  trailer->CopyFrom(doc->GetTrailer());
  if (doc->m_prevXRefOffset != 0) trailer->Set("Prev", offset_number(doc, doc->m_prevXRefOffset));
  // Size and Root always replace what the copied trailer held; Prev does so only when an earlier
  // section is known.
  trailer->Set("Size", offset_number(doc, doc->NextObjectNumber()));
  trailer->Set("Root", doc->GetTrailer()->Get("Root"));
  table_writer->WriteTrailerDict(trailer);

  // The table write must have marked a section, since back() needs one.
  const std::uint64_t section = m_xrefOffsets.back();
  WriteStartXref(section);
  // The next trailer's /Prev will point at this section.
  doc->m_prevXRefOffset = section;
  // Earlier sections' entries stay known to the document; this one's take precedence. A
  // first section is handed over whole rather than copied: it may be large.
  if (doc->m_xref->Size() == 0)
    std::swap(doc->m_xref, m_entries);
  else
    doc->m_xref->CopyFrom(*m_entries);
  // A fresh table starts the next section, whichever branch ran.
  m_entries = std::make_unique<XRefTable>();
  Put("%%EOF");
  // Five is the length of "%%EOF".
  m_column = 5;
  m_onLine = true;
}

void TextWriter::PatchPrevOffsets() {
  const std::uint64_t end = Tell();
  for (const PrevValue& prev : m_prevValues) {
    if (prev.section == 0) continue;  // written before any section of this writer
    // Output must be seekable: each field is overwritten with the section before the one its
    // trailer followed, then writing resumes at the end.
    Seek(prev.position);
    Put(padded(m_xrefOffsets[prev.section - 1]));
  }
  Seek(end);
}

}  // namespace Cos
