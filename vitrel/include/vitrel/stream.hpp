#pragma once
// A PDF stream: a direct dictionary of the same document and a factory of its bytes.
#include "vitrel/obj.hpp"

namespace Cos {

class Stream : public Container {
 public:
  // `dict` must be a direct dictionary of `doc` (BadStreamDictError).
  Stream(RefCPtr<Doc> doc, RefCPtr<Obj> dict);

  // Only streams whose bytes lie in a file range can be cloned, into their own document;
  // the clone is a reference to a new indirect stream.
  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  bool IsShared() const override;
  bool IsDirty() override;
  int Compare(const RefCPtr<Obj>& other) override;
  bool IsStream() const override { return true; }
  RefCPtr<Obj> GetDict() override { return m_dict; }
  void WriteDebug(std::ostream& out) const override;
  bool IsEmpty() const override { return false; }
  std::size_t Size() const override { return 1; }
  // Replaces (and frees) any earlier factory.
  void SetReaderFactory(std::unique_ptr<ReaderFactory> factory) override;
  ReaderFactory* GetReaderFactory() override { return m_factory.get(); }
  void Accept(DocWriter& writer) override;

 private:
  KindOrder Kind() const override { return KindOrder::Stream; }

  std::unique_ptr<ReaderFactory> m_factory;
  RefCPtr<Obj> m_dict;
};

}  // namespace Cos
