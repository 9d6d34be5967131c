#include "vitrel/doc.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/utf8.hpp"
#include "vitrel/assert.hpp"
#include "vitrel/dict.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/filestream.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/mem_reader.hpp"
#include "vitrel/obj_ref.hpp"
#include "vitrel/objcache.hpp"
#include "vitrel/stream.hpp"
#include "vitrel/text_writer.hpp"
#include "vitrel/xreftable.hpp"

namespace Cos {
namespace {

// Without overwrite the existence check and the creation are one step, so no file made by
// someone else in between is ever truncated.
std::FILE* open_new_file(const std::string& path, bool overwrite) {
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == EEXIST && !overwrite) throw FileAlreadyExistsError(path);
    throw FileOpenFailedError(path);
  }
  // "w+": the writer reads stream data back from the same file.
  std::FILE* const file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    ::close(fd);
    if (!overwrite) ::unlink(path.c_str());
    throw FileOpenFailedError(path);
  }
  return file;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Doc::Doc() : m_xref(std::make_unique<XRefTable>()), m_cache(std::make_unique<ObjCache>()) {}
Doc::~Doc() = default;

RefCPtr<Doc> Doc::Create(std::u16string_view path, bool overwrite) {
  std::string bytes = platform::utf16_to_bytes(path);
  std::FILE* const file = open_new_file(bytes, overwrite);
  return OnFile(file, std::move(bytes));
}

RefCPtr<Doc> Doc::CreateOn(int fd, std::u16string_view path) {
  std::string bytes = platform::utf16_to_bytes(path);
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    throw FileOpenFailedError(bytes);
  }
  std::FILE* const file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    ::close(fd);
    throw FileOpenFailedError(bytes);
  }
  return OnFile(file, std::move(bytes));
}

RefCPtr<Doc> Doc::OnFile(std::FILE* file, std::string path) {
  // Owned from the first line: a failing allocation of the stream closes the file too.
  std::unique_ptr<std::FILE, FileCloser> owned(file);
  auto stream = std::make_unique<wkx::FILEstream>(owned.get());
  owned.release();
  ScopedDoc doc(New());
  doc->m_stream = std::move(stream);
  doc->m_fileName = std::move(path);
  return doc.Release();
}

RefCPtr<Doc> Doc::New() {
  ScopedDoc doc(RefCPtr<Doc>(new Doc));
  const RefCPtr<Obj> catalog = doc->AddIndirect(NewDict(doc.Get()));
  RefCPtr<Obj> trailer = NewDict(doc.Get());
  trailer->Set("Root", catalog);
  doc->m_trailer = std::move(trailer);
  return doc.Release();
}

RefCPtr<Obj> Doc::AddIndirect(const RefCPtr<Obj>& obj) {
  // Numbering an object again would give it two numbers.
  if (!obj->IsIndirect()) {
    obj->m_key = ObjKey{m_nextObjectNumber++, 0};
    m_cache->Add(obj);
  }
  return RefCPtr<Obj>(new ObjRef(RefCPtr<Doc>(this), obj->m_key));
}

RefCPtr<Obj> Doc::NewStream(std::unique_ptr<ReaderFactory> factory, std::int32_t length) {
  const RefCPtr<Doc> self(this);
  RefCPtr<Obj> dict = NewDict(self);
  dict->Set("Length", NewNumber(self, length));
  RefCPtr<Obj> stream(new Stream(self, std::move(dict)));
  stream->SetReaderFactory(std::move(factory));
  return stream;
}

RefCPtr<Obj> Doc::NewStreamFromBytes(std::string_view bytes) {
  return NewStream(std::make_unique<MemReaderFactory>(std::string(bytes)),
                   static_cast<std::int32_t>(bytes.size()));
}

RefCPtr<Obj> Doc::AddStream(std::string_view bytes) {
  return AddIndirect(NewStreamFromBytes(bytes));
}

RefCPtr<Obj> Doc::GetObject(const ObjKey& key) {
  VITREL_ASSERT(m_cache);  // a closed document is asked for nothing
  if (RefCPtr<Obj> cached = m_cache->Get(key)) return cached;
  const XRefEntry entry = m_xref->Get(key.number);
  switch (entry.status) {
    case XRefEntry::FREE: return NewNull(RefCPtr<Doc>(this));
    case XRefEntry::IN_USE: throw NotImplemented();
    case XRefEntry::COMPRESSED:
      if (entry.offset == key.number && key.generation == 0) return NewNull(RefCPtr<Doc>(this));
      GetObject(ObjKey{static_cast<std::uint32_t>(entry.offset), 0});
      throw NotImplemented();
    default: throw BadObjectRefError(key.number, key.generation);
  }
}

void Doc::Save(std::string_view header, std::unique_ptr<XRefTable> prior) {
  if (!m_writer) {
    if (!m_stream || !m_stream->CanReadAndWrite()) throw CantAppendStreamError();
    BeginWrite(*m_stream, header, std::move(prior));
  }
  FinishWrite();
}

void Doc::Write(std::ostream& out, std::string_view header, std::unique_ptr<XRefTable> prior) {
  BeginWrite(out, header, std::move(prior));
  FinishWrite();
}

void Doc::StartWriting(std::string_view header) {
  VITREL_ASSERT(!m_writer);
  if (!m_stream || !m_stream->CanReadAndWrite()) throw CantAppendStreamError();
  BeginWrite(*m_stream, header, nullptr);
}

void Doc::WriteNow(const RefCPtr<Obj>& obj) {
  VITREL_ASSERT(m_writer);
  const RefCPtr<Obj> target = obj->Deref();
  WriteObject(target);
  m_cache->Remove(target->GetKey());
}

void Doc::BeginWrite(std::ostream& out, std::string_view header, std::unique_ptr<XRefTable> prior) {
  if (!out) throw BadStreamError();
  out.seekp(0, std::ios_base::end);
  out.clear();
  auto writer = std::make_unique<TextWriter>(out, "\n", 79, 2, std::move(prior));
  writer->StartDocument(RefCPtr<Doc>(this));
  // An update starts on a line of its own, not glued to the "%%EOF" before it.
  if (writer->Tell() > 0) writer->WriteRaw("\n");
  writer->WriteTokenText(header);
  m_writer = std::move(writer);
  m_writerOut = &out;
}

void Doc::WriteObject(const RefCPtr<Obj>& obj) {
  m_writer->BeginObject(obj->GetKey());
  obj->Accept(*m_writer);
  m_writer->EndObject();
}

void Doc::FinishWrite() {
  // The writer goes however the save ends.
  struct Done {
    Doc& doc;
    ~Done() {
      doc.m_writer.reset();
      doc.m_writerOut = nullptr;
    }
  } done{*this};
  // Taken first: nothing that writing does may reorder the cache under the walk.
  std::vector<RefCPtr<Obj>> cached;
  for (const RefCPtr<Obj>& obj : *m_cache) cached.push_back(obj);
  for (const RefCPtr<Obj>& obj : cached)
    if (obj->IsDirty()) WriteObject(obj);
  m_writer->WriteTrailer(RefCPtr<Doc>(this), m_xrefStream);
  // The last bytes must reach the file before the save counts as done.
  std::ostream& out = *m_writerOut;
  out.flush();
  if (!out) throw StreamWriteError();
}

void Doc::Close() {
  // Moved out first: the objects freed here release this document while it is being emptied.
  std::unique_ptr<TextWriter> writer = std::move(m_writer);
  m_writerOut = nullptr;
  RefCPtr<Obj> trailer = std::move(m_trailer);
  std::unique_ptr<wkx::FILEstream> stream = std::move(m_stream);
  std::unique_ptr<ObjCache> cache = std::move(m_cache);
  std::unique_ptr<XRefTable> xref = std::move(m_xref);
}

}  // namespace Cos
