#pragma once
// A PDF document being built: its output file, its trailer, the numbering and cache of its
// indirect objects and its cross-reference table. A document and its objects hold each
// other; its owner calls Close before dropping the last handle (ScopedDoc does).
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "vitrel/obj_key.hpp"
#include "vitrel/refcptr.hpp"
#include "vitrel/xreftable.hpp"

namespace wkx {
class FILEstream;
}

namespace Cos {

class Obj;
class ObjCache;
class ReaderFactory;
class TextWriter;
class XRefTable;

class Doc : public RefCountBase {
 public:
  // A new file at `path` (UTF-16; its bytes by the lossless path mapping of platform/utf8),
  // opened for reading and writing. Without `overwrite` an existing file is left alone:
  // FileAlreadyExistsError. FileOpenFailedError when it cannot be opened.
  static RefCPtr<Doc> Create(std::u16string_view path, bool overwrite);
  // The same on a file that the caller already made: `fd`, open for reading and writing,
  // is taken over (and closed even on failure) and the file is emptied; `path` names it.
  // FileOpenFailedError when it cannot be used.
  static RefCPtr<Doc> CreateOn(int fd, std::u16string_view path);
  // A document without a file: the catalog is object 1 (an empty dictionary) and the
  // trailer <</Root 1 0 R>>.
  static RefCPtr<Doc> New();

  // Gives a direct object of this document the next object number, keeps it in the cache and
  // returns a reference to it. An object that already has a key keeps it.
  RefCPtr<Obj> AddIndirect(const RefCPtr<Obj>& obj);
  // A direct stream of this document with <</Length length>>; it takes the factory over.
  RefCPtr<Obj> NewStream(std::unique_ptr<ReaderFactory> factory, std::int32_t length);
  RefCPtr<Obj> NewStreamFromBytes(std::string_view bytes);
  // A reference to a new indirect stream holding a copy of the bytes.
  RefCPtr<Obj> AddStream(std::string_view bytes);
  // The indirect object with that key: from the cache, or what the cross-reference table
  // says (XRefTableException, BadObjectRefError, NotImplemented).
  RefCPtr<Obj> GetObject(const ObjKey& key);

  const RefCPtr<Obj>& GetTrailer() const { return m_trailer; }
  std::uint32_t NextObjectNumber() const { return m_nextObjectNumber; }
  // The path bytes given to Create; empty for a document without a file.
  const std::string& GetFileName() const { return m_fileName; }
  XRefTable& GetXRefTable() { return *m_xref; }
  const ObjCache& GetCache() const { return *m_cache; }

  // Appends the changed objects and a cross-reference section to the document's own file,
  // starting with `header`; `prior` seeds the section's entries. CantAppendStreamError when
  // the file cannot be both read and written, or after Close.
  void Save(std::string_view header, std::unique_ptr<XRefTable> prior = nullptr);
  // The same onto any seekable stream, at its end. BadStreamError on a stream that has
  // failed; StreamWriteError when a write or the final flush fails.
  void Write(std::ostream& out, std::string_view header, std::unique_ptr<XRefTable> prior);

  // Starts the save early, so that a large document need not be held in memory: the header is
  // written to the document's own file now, each finished object can follow with WriteNow,
  // and Save (whose header is then not written again) writes the rest and the
  // cross-reference section. Fails as Save does.
  void StartWriting(std::string_view header);
  // Writes a finished indirect object (or the one a reference names) at once and forgets it;
  // nothing may change it afterwards. Only between StartWriting and Save.
  void WriteNow(const RefCPtr<Obj>& obj);

  // Drops the trailer, the file, the cache and the table, breaking the cycle between this
  // document and its objects. The document cannot be used afterwards.
  void Close();

  ~Doc() override;

 private:
  friend class TextWriter;

  Doc();
  // A new document writing to `file`, which it takes over (and closes when this fails).
  static RefCPtr<Doc> OnFile(std::FILE* file, std::string path);
  // Makes the writer of a save and writes the header.
  void BeginWrite(std::ostream& out, std::string_view header, std::unique_ptr<XRefTable> prior);
  // The dirty cached objects, the cross-reference section and the flush; the writer goes.
  void FinishWrite();
  void WriteObject(const RefCPtr<Obj>& obj);

  RefCPtr<Obj> m_trailer;
  std::unique_ptr<wkx::FILEstream> m_stream;
  std::unique_ptr<XRefTable> m_xref;
  std::unique_ptr<ObjCache> m_cache;
  std::uint32_t m_nextObjectNumber = 1;
  std::uint64_t m_prevXRefOffset = 0;
  std::string m_fileName;
  // The writer of a save in progress and the stream it writes to.
  std::unique_ptr<TextWriter> m_writer;
  std::ostream* m_writerOut = nullptr;
  bool m_xrefStream = false;
};

// Owns a document and closes it before letting go, so that an early exit frees everything.
class ScopedDoc {
 public:
  explicit ScopedDoc(RefCPtr<Doc> doc) : m_doc(std::move(doc)) {}
  ~ScopedDoc() {
    if (m_doc) m_doc->Close();
  }
  ScopedDoc(const ScopedDoc&) = delete;
  ScopedDoc& operator=(const ScopedDoc&) = delete;

  Doc* operator->() const { return m_doc.operator->(); }
  const RefCPtr<Doc>& Get() const { return m_doc; }
  // Hands the document over without closing it.
  RefCPtr<Doc> Release() { return std::exchange(m_doc, {}); }

 private:
  RefCPtr<Doc> m_doc;
};

}  // namespace Cos
