#pragma once
// Small page trees for tests of the page layer: documents in memory, the ancestor stacks of
// their pages, and objects shown in PDF syntax.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cos/document.hpp"
#include "pdf/page_tree.hpp"
#include "pdf_builder.hpp"
#include "render.hpp"
#include "save_fixtures.hpp"

namespace quirepdf::testing {

// Object 1 is the catalog, 2 the root /Pages node with `root_entries`, and 3, 4, ... the pages
// (each a child of 2 with its entries); `extra` objects follow with their own numbers.
inline std::string pdf_with_pages(
    const std::string& root_entries, const std::vector<std::string>& pages,
    const std::vector<std::pair<std::uint32_t, std::string>>& extra = {}) {
  PdfBuilder pdf;
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", i + 3);
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>")
      .object(2,
              fmt::format("<</Type/Pages/Kids[{}]/Count {}{}>>", kids, pages.size(), root_entries));
  std::uint32_t size = 3;
  for (std::size_t i = 0; i < pages.size(); ++i)
    pdf.object(static_cast<std::uint32_t>(i + 3), "<</Type/Page/Parent 2 0 R" + pages[i] + ">>");
  size += static_cast<std::uint32_t>(pages.size());
  for (const auto& [number, body] : extra) {
    pdf.object(number, body);
    size = std::max(size, number + 1);
  }
  const auto xref = pdf.classic_xref(fmt::format("/Size {}/Root 1 0 R", size));
  return pdf.startxref(xref).bytes();
}

// The ancestor stack of every page, in page-tree order.
inline std::vector<pdf::PageStack> page_stacks(cos::Document& document) {
  std::vector<pdf::PageStack> stacks;
  auto walked = pdf::walk_pages(document, {}, [&](cos::Document&, pdf::PageStack& stack) {
    stacks.push_back(stack);
    return platform::Result<void>();
  });
  if (!walked) ADD_FAILURE() << walked.error().text();
  return stacks;
}

// The stack of a document's only (or first) page.
inline pdf::PageStack first_page(cos::Document& document) {
  auto stacks = page_stacks(document);
  if (stacks.empty()) {
    ADD_FAILURE() << "no page";
    return {};
  }
  return stacks.front();
}

// The object's syntax written compactly, as it is written inside a container.
inline std::string compact(const cos::Object& object) {
  StringSink sink;
  if (!render(object, sink, 1)) return "error: not rendered";
  return sink.take();
}

inline std::string shown(cos::Document& document, cos::Id id) {
  auto object = document.get_object(id);
  return object ? display_rendered(*object) : "error: " + object.error().text();
}

}  // namespace quirepdf::testing
