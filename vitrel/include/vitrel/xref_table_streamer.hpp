#pragma once
// Writes a cross-reference section as a cross-reference stream object through a text writer:
// rows of a 1-byte type, a 4-byte offset and a 2-byte generation, big-endian, with the
// trailer's entries in the stream's dictionary.
#include <cstdint>
#include <string>

#include "vitrel/obj_key.hpp"
#include "vitrel/refcptr.hpp"
#include "vitrel/xref_table_writer.hpp"

namespace Cos {

class Doc;
class TextWriter;

class XRefTableStreamer : public XRefTableWriter {
 public:
  // `key` is the stream object's own number, already listed in the section.
  XRefTableStreamer(TextWriter& writer, RefCPtr<Doc> doc, ObjKey key);

  void BeginTable() override;
  void BeginSubsection(std::uint32_t first, std::uint32_t count) override;
  void WriteEntry(const XRefEntry& entry) override;
  void WriteTrailerDict(const RefCPtr<Obj>& trailer) override;

 private:
  TextWriter& m_writer;
  RefCPtr<Doc> m_doc;
  ObjKey m_key;
  RefCPtr<Obj> m_index;
  std::string m_rows;
};

}  // namespace Cos
