#pragma once
// Documents for tests of saving, in memory or on disk, and access to the bytes they end up with.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cos/document.hpp"
#include "cos/save.hpp"
#include "pdf_builder.hpp"

namespace quirepdf::testing {

// A catalog and an empty page tree in a classic table.
inline std::string small_pdf() {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>").object(2, "<</Type/Pages/Kids[]/Count 0>>");
  const auto xref = pdf.classic_xref("/Size 3/Root 1 0 R");
  return pdf.startxref(xref).bytes();
}

inline cos::Document load_memory(const std::string& bytes) {
  auto document = cos::Document::load(std::make_unique<cos::MemoryReadWriteSeek>(bytes), "mem.pdf");
  if (!document) ADD_FAILURE() << document.error().text();
  return std::move(*document);
}

inline std::string bytes_of(cos::Document& document) {
  cos::TakenFile file(document.file(), "test");
  auto* memory = dynamic_cast<cos::MemoryReadWriteSeek*>(&*file);
  return memory != nullptr ? memory->bytes() : std::string();
}

// Saves with an empty separator and gives the bytes appended.
inline std::string saved_update(cos::Document& document, std::string_view separator = "") {
  const std::string before = bytes_of(document);
  auto rng = cos::boxed_thread_rng();
  auto saved = cos::save_changes(document, separator, *rng);
  if (!saved) ADD_FAILURE() << saved.error().text();
  const std::string after = bytes_of(document);
  EXPECT_EQ(after.substr(0, before.size()), before);
  return after.substr(before.size());
}

}  // namespace quirepdf::testing
