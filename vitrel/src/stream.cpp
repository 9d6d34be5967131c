/*
 * A stream object pairs a direct dictionary of the same document with a ReaderFactory that
 * supplies its bytes; writing hands both to a DocWriter.
 */
#include "vitrel/stream.hpp"

#include <ostream>

#include "vitrel/doc.hpp"
#include "vitrel/doc_writer.hpp"
#include "vitrel/errors.hpp"

namespace Cos {

Stream::Stream(RefCPtr<Doc> doc, RefCPtr<Obj> dict) : Container(std::move(doc)) {
  // The indirect test comes first: it needs no lookup of what a reference names.
  if (dict->IsIndirect() || dict->GetDoc() != GetDoc() || !dict->IsDict())
    throw BadStreamDictError(dict);
  m_dict = std::move(dict);
}

RefCPtr<Obj> Stream::Clone(const RefCPtr<Doc>& doc) const {
  // Both checks throw before anything is made or added to the document.
  if (doc != GetDoc()) throw NotImplementedError("(Across different docs) Stream::Clone");
  std::unique_ptr<ReaderFactory> factory = m_factory ? m_factory->CopyForClone() : nullptr;
  if (!factory) throw NotImplementedError("(Non-file streams) Stream::Clone");
  RefCPtr<Obj> copy(new Stream(doc, m_dict->Clone(doc)));
  // The copy becomes an indirect object, and the caller gets the reference rather than the stream.
  RefCPtr<Obj> reference = doc->AddIndirect(copy);
  copy->SetReaderFactory(std::move(factory));
  return reference;
}

// Shared when some other handle also holds this stream, or when its dictionary is shared.
bool Stream::IsShared() const { return RefCount() > 1 || m_dict->IsShared(); }

bool Stream::IsDirty() { return m_dirty || m_dict->IsDirty(); }

int Stream::Compare(const RefCPtr<Obj>& other) {
  // Unlike the other kinds, a stream does not look through a reference.
  if (dynamic_cast<Stream*>(other.Get()) != nullptr) throw NotImplementedError("Stream::Compare");
  return CompareKinds(*other);
}

void Stream::WriteDebug(std::ostream& out) const {
  m_dict->WriteDebug(out);
  out << " stream ...";
}

void Stream::SetReaderFactory(std::unique_ptr<ReaderFactory> factory) {
  m_factory = std::move(factory);
}

void Stream::Accept(DocWriter& writer) {
  // A stream with no factory has no bytes to write; the dirty mark clears only after the writer
  // returns.
  VITREL_ASSERT(m_factory);
  writer.VisitStream(m_dict, m_factory->CreateReader());
  m_dirty = false;
}

}  // namespace Cos
