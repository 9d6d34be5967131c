#pragma once
// The visitor through which a writer sees each object (Obj::Accept).
#include <memory>
#include <string_view>

#include "vitrel/obj_key.hpp"
#include "vitrel/reader.hpp"
#include "vitrel/refcptr.hpp"

namespace Cos {

class Obj;

class DocWriter {
 public:
  virtual ~DocWriter() = default;

  virtual void VisitRef(const ObjKey& key) = 0;
  virtual void VisitNull() = 0;
  // Literals hand over their token text.
  virtual void VisitNumber(std::string_view text) = 0;
  virtual void VisitString(std::string_view text) = 0;
  virtual void VisitName(std::string_view text) = 0;

  virtual void BeginArray() = 0;
  virtual void VisitFirstElement(const RefCPtr<Obj>& element) = 0;
  virtual void VisitNextElement(const RefCPtr<Obj>& element) = 0;
  virtual void EndArray() = 0;

  virtual void BeginDict() = 0;
  // The key is token text: "/" and the escaped name.
  virtual void VisitFirstEntry(std::string_view key_text, const RefCPtr<Obj>& value) = 0;
  virtual void VisitNextEntry(std::string_view key_text, const RefCPtr<Obj>& value) = 0;
  virtual void EndDict() = 0;

  // The writer writes the dictionary with the data and frees the reader.
  virtual void VisitStream(const RefCPtr<Obj>& dict, std::unique_ptr<Reader> reader) = 0;
};

}  // namespace Cos
