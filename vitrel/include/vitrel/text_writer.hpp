#pragma once
// Writes a document's changed objects as PDF text: each object between "obj" and "endobj",
// indented and wrapped before the maximum line length, then the cross-reference table, the
// trailer, "startxref" and "%%EOF". Every write is checked: a stream that fails is a
// StreamWriteError, never a short file reported as written.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vitrel/doc_writer.hpp"
#include "vitrel/xref_table_writer.hpp"
#include "vitrel/xreftable.hpp"

namespace Cos {

class ContentOperands;
class Doc;
class ResourceTracker;

class TextWriter : public DocWriter, public XRefTableWriter {
 public:
  // The largest offset the ten digits of a cross-reference entry hold.
  static constexpr std::uint64_t kMaxOffset = 9'999'999'999;

  // BadStreamError when `out` has already failed. `prior` seeds the entries of the next
  // cross-reference section.
  TextWriter(std::ostream& out, std::string line_end, int max_line_length, int indent_step,
             std::unique_ptr<XRefTable> prior = nullptr);
  ~TextWriter() override;

  void StartDocument(const RefCPtr<Doc>& doc);
  // One comment line per line of `text`, so no line of it can leave the comment.
  void WriteComment(std::string_view text);
  // Records the object at the current offset and writes "N G obj".
  void BeginObject(const ObjKey& key);
  void EndObject();

  void VisitRef(const ObjKey& key) override;
  void VisitNull() override;
  // The two truth values: no object kind of this library holds one, but a caller may write them.
  void VisitTrue();
  void VisitFalse();
  void VisitNumber(std::string_view text) override;
  void VisitString(std::string_view text) override;
  void VisitName(std::string_view text) override;
  void BeginArray() override;
  void VisitFirstElement(const RefCPtr<Obj>& element) override;
  void VisitNextElement(const RefCPtr<Obj>& element) override;
  void EndArray() override;
  void BeginDict() override;
  // An entry whose value is a direct null is left out.
  void VisitFirstEntry(std::string_view key_text, const RefCPtr<Obj>& value) override;
  void VisitNextEntry(std::string_view key_text, const RefCPtr<Obj>& value) override;
  void EndDict() override;
  void VisitStream(const RefCPtr<Obj>& dict, std::unique_ptr<Reader> reader) override;

  // The cross-reference section (a table, or a stream object when `xref_stream`), the
  // trailer, startxref and "%%EOF"; the document then remembers the section.
  void WriteTrailer(const RefCPtr<Doc>& doc, bool xref_stream);

  void BeginTable() override;
  void BeginSubsection(std::uint32_t first, std::uint32_t count) override;
  void WriteEntry(const XRefEntry& entry) override;
  void WriteTrailerDict(const RefCPtr<Obj>& trailer) override;

  // "startxref" and the offset padded with blanks to 10 characters.
  void WriteStartXref(std::uint64_t offset);
  // Sets every /Prev this writer wrote to the offset of the section it wrote just before,
  // for sections written one after another in one go.
  void PatchPrevOffsets();
  void WriteRaw(std::string_view bytes);
  // A token at the current place; line breaks inside it count for the column.
  void WriteTokenText(std::string_view text);
  void Seek(std::uint64_t position);
  std::uint64_t Tell();

 private:
  friend class XRefTableStreamer;

  struct PrevValue {
    std::uint64_t position;
    std::size_t section;
  };

  void Put(std::string_view bytes);
  void WriteToken(std::string_view token);
  void Separator();
  void LineEnd();
  void Widen();
  void Narrow();
  void FollowColumn(std::string_view written);
  void WriteValue(const RefCPtr<Obj>& value);
  void WriteDictEntry(std::string_view key_text, const RefCPtr<Obj>& value);
  // The offset, or FileTooLargeError beyond kMaxOffset.
  std::uint64_t CheckedOffset(std::uint64_t offset) const;
  void MarkXRefSection();

  std::ostream& m_out;
  std::string m_fileName;
  std::string m_lineEnd;
  int m_maxLineLength;
  int m_indentStep;
  bool m_onLine = false;
  std::string m_indent;
  int m_column = 0;
  std::string m_entryLineEnd;
  std::string m_streamLineEnd;

  std::vector<std::uint64_t> m_xrefOffsets;
  std::unique_ptr<XRefTable> m_entries;
  std::vector<PrevValue> m_prevValues;
  std::uint64_t m_startXref = 0;

  bool m_dictHasEntry = false;
  int m_dictDepth = 0;
  bool m_inTrailer = false;

  // Content streams, operator by operator (text_writer_operators.cpp).
 public:
  // Off unless set: a comment line describing each operator, and a tracker (not owned, kept
  // alive by the caller) that sees every operator before it is written.
  void SetOperatorOutput(bool comments, ResourceTracker* tracker);
  // The operands, then the operator, ending the line; what an opening operator begins is
  // written one step further in, up to its closing operator.
  void WriteOperator(const ContentOperands& operands, std::string_view op);

 private:
  bool m_operatorComments = false;
  ResourceTracker* m_tracker = nullptr;
};

}  // namespace Cos
