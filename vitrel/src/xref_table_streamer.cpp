/*
 * Turns cross-reference entries into a binary cross-reference stream instead of a text table.
 * BeginTable marks the writer's cross-reference section. Each BeginSubsection appends a
 * first-number and count pair to m_index, and each WriteEntry appends one fixed-size row to
 * m_rows. WriteTrailerDict must come last: it reads m_index and m_rows as they stand and writes
 * them, with a copy of the trailer, as the stream object m_key.
 */
#include "vitrel/xref_table_streamer.hpp"

#include "vitrel/doc.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/mem_reader.hpp"
#include "vitrel/stream.hpp"
#include "vitrel/text_writer.hpp"

namespace Cos {
namespace {

RefCPtr<Obj> unsigned_number(const RefCPtr<Doc>& doc, std::uint32_t value) {
  return RefCPtr<Obj>(new Number(doc, static_cast<double>(value), std::to_string(value)));
}

// Writes the low `bytes` bytes of value, most significant first: 0x0102 with bytes 4 gives 00 00
// 01 02, and any bits above those bytes are dropped.
void append_big_endian(std::string& rows, std::uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
    rows.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

XRefTableStreamer::XRefTableStreamer(TextWriter& writer, RefCPtr<Doc> doc, ObjKey key)
    : m_writer(writer), m_doc(std::move(doc)), m_key(key), m_index(NewArray(m_doc)) {}

void XRefTableStreamer::BeginTable() { m_writer.MarkXRefSection(); }

void XRefTableStreamer::BeginSubsection(std::uint32_t first, std::uint32_t count) {
  m_index->PushBack(unsigned_number(m_doc, first));
  m_index->PushBack(unsigned_number(m_doc, count));
}

void XRefTableStreamer::WriteEntry(const XRefEntry& entry) {
  // The stream's offset field is 4 bytes wide.
  if (entry.offset > 0xFFFFFFFFU) throw FileTooLargeError();
  // Each row is 1 + 4 + 2 = 7 bytes, matching the W widths {1, 4, 2} set in WriteTrailerDict;
  // changing one needs the other changed too.
  append_big_endian(m_rows, static_cast<std::uint32_t>(entry.status), 1);
  append_big_endian(m_rows, entry.offset, 4);
  append_big_endian(m_rows, static_cast<std::uint32_t>(entry.generation), 2);
}

void XRefTableStreamer::WriteTrailerDict(const RefCPtr<Obj>& trailer) {
  // Cloned so that the caller's trailer never gains the Type, W, Index and Length keys.
  const RefCPtr<Obj> dict = trailer->Clone();
  dict->Set("Type", NewName(m_doc, "XRef"));
  const RefCPtr<Obj> widths = NewArray(m_doc);
  for (const int width : {1, 4, 2}) widths->PushBack(NewNumber(m_doc, width));
  dict->Set("W", widths);
  dict->Set("Index", m_index);
  dict->Set("Length", unsigned_number(m_doc, static_cast<std::uint32_t>(m_rows.size())));
  const RefCPtr<Obj> stream(new Stream(m_doc, dict));
  stream->SetReaderFactory(std::make_unique<MemReaderFactory>(m_rows));
  m_writer.m_inTrailer = true;
  m_writer.BeginObject(m_key);
  stream->Accept(m_writer);
  m_writer.EndObject();
  m_writer.m_inTrailer = false;
}

}  // namespace Cos
