#pragma once
// A document per test, closed at the end so that the sanitizer's leak check sees every
// object freed, and a writer that records what the objects show it.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vitrel/doc.hpp"
#include "vitrel/doc_writer.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/obj.hpp"
#include "platform/utf8.hpp"

namespace Cos::testing_support {

class DocTest : public ::testing::Test {
 protected:
  void TearDown() override {
    doc->Close();
    other_doc->Close();
  }

  RefCPtr<Doc> doc = Doc::New();
  RefCPtr<Doc> other_doc = Doc::New();
};

// A path as Doc::Create takes it: its bytes mapped losslessly to UTF-16.
inline std::u16string wide_path(const std::filesystem::path& path) {
  return platform::bytes_to_utf16(path.native());
}

// Gives the catalog an empty page tree, so that PDF checkers accept the file.
inline void add_page_tree(const RefCPtr<Doc>& doc) {
  const RefCPtr<Obj> pages = NewDict(doc);
  pages->Set("Type", NewName(doc, "Pages"));
  pages->Set("Kids", NewArray(doc));
  pages->Set("Count", NewNumber(doc, 0));
  const RefCPtr<Obj> catalog = doc->GetObject({1, 0});
  catalog->Set("Type", NewName(doc, "Catalog"));
  catalog->Set("Pages", doc->AddIndirect(pages));
}

inline std::string debug_text(const RefCPtr<Obj>& obj) {
  std::ostringstream out;
  obj->WriteDebug(out);
  return out.str();
}

// Writes each call as one line; elements and values appear as their debug text.
class RecordingWriter : public DocWriter {
 public:
  std::vector<std::string> calls;

  void VisitRef(const ObjKey& key) override {
    calls.push_back("Ref " + std::to_string(key.number) + " " + std::to_string(key.generation));
  }
  void VisitNull() override { calls.push_back("Null"); }
  void VisitNumber(std::string_view text) override { record("Number", text); }
  void VisitString(std::string_view text) override { record("String", text); }
  void VisitName(std::string_view text) override { record("Name", text); }
  void BeginArray() override { calls.push_back("BeginArray"); }
  void VisitFirstElement(const RefCPtr<Obj>& element) override {
    record("FirstElement", debug_text(element));
  }
  void VisitNextElement(const RefCPtr<Obj>& element) override {
    record("NextElement", debug_text(element));
  }
  void EndArray() override { calls.push_back("EndArray"); }
  void BeginDict() override { calls.push_back("BeginDict"); }
  void VisitFirstEntry(std::string_view key, const RefCPtr<Obj>& value) override {
    record("FirstEntry", std::string(key) + " " + debug_text(value));
  }
  void VisitNextEntry(std::string_view key, const RefCPtr<Obj>& value) override {
    record("NextEntry", std::string(key) + " " + debug_text(value));
  }
  void EndDict() override { calls.push_back("EndDict"); }
  void VisitStream(const RefCPtr<Obj>& dict, std::unique_ptr<Reader> reader) override {
    std::string data;
    char buffer[3];  // small, so that reading takes several calls
    while (const std::size_t n = reader->Read(buffer, sizeof buffer)) data.append(buffer, n);
    record("Stream", debug_text(dict) + " " + data);
  }

 private:
  void record(const char* call, std::string_view text) {
    calls.push_back(std::string(call) + " " + std::string(text));
  }
};

// Lets every part of an object write itself, as a real writer does, and records nothing.
class WalkingWriter : public DocWriter {
 public:
  void VisitRef(const ObjKey&) override {}
  void VisitNull() override {}
  void VisitNumber(std::string_view) override {}
  void VisitString(std::string_view) override {}
  void VisitName(std::string_view) override {}
  void BeginArray() override {}
  void VisitFirstElement(const RefCPtr<Obj>& element) override { element->Accept(*this); }
  void VisitNextElement(const RefCPtr<Obj>& element) override { element->Accept(*this); }
  void EndArray() override {}
  void BeginDict() override {}
  void VisitFirstEntry(std::string_view, const RefCPtr<Obj>& value) override {
    value->Accept(*this);
  }
  void VisitNextEntry(std::string_view, const RefCPtr<Obj>& value) override {
    value->Accept(*this);
  }
  void EndDict() override {}
  void VisitStream(const RefCPtr<Obj>& dict, std::unique_ptr<Reader>) override {
    dict->Accept(*this);
  }
};

// Bytes held in memory; such a stream cannot be cloned.
class BytesFactory : public ReaderFactory {
 public:
  explicit BytesFactory(std::string bytes) : m_bytes(std::move(bytes)) {}
  std::unique_ptr<Reader> CreateReader() override { return std::make_unique<BytesReader>(m_bytes); }

 private:
  class BytesReader : public Reader {
   public:
    explicit BytesReader(const std::string& bytes) : m_bytes(bytes) {}
    std::size_t Read(char* buffer, std::size_t maximum) override {
      const std::size_t n = std::min(maximum, m_bytes.size() - m_position);
      m_bytes.copy(buffer, n, m_position);
      m_position += n;
      return n;
    }

   private:
    const std::string& m_bytes;
    std::size_t m_position = 0;
  };

  std::string m_bytes;
};

// Stands for a factory over a range of a file, whose copy a cloned stream may share.
class SharableFactory : public BytesFactory {
 public:
  using BytesFactory::BytesFactory;
  std::unique_ptr<ReaderFactory> CopyForClone() const override {
    return std::make_unique<SharableFactory>(*this);
  }
};

}  // namespace Cos::testing_support
