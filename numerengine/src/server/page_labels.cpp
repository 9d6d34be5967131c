/*
 * Replaces a document's page labels with one label per page from a stamp request, after copying
 * the old /PageLabels into the catalog's /PieceInfo /Numerel record. set_page_labels works inside
 * a mutation of the trailer's /Root: it rejects a catalog that is not a dictionary, saves the old
 * labels, writes the new /Nums, then drops /Kids.
 */
#include "server/page_labels.hpp"

#include <algorithm>

#include "cos/convert.hpp"
#include "cos/mutate.hpp"
#include "platform/io_error.hpp"
#include "server/resolved_object.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;
using cos::literals::operator""_n;

// The page-labels value with the dictionary and its /Nums no longer behind references.
platform::Result<cos::Object> detached_page_labels(cos::Document& document,
                                                   const cos::Object& value) {
  // A value that is not a dictionary comes back resolved but otherwise unchanged.
  auto labels = resolved_object(document, value);
  if (!labels) return labels;
  if (cos::Dictionary* dictionary = labels->as_dictionary()) {
    if (const cos::Object* nums = dictionary->get("Nums")) {
      auto array = resolved_object(document, *nums);
      if (!array) return array;
      // Replaces the reference in the returned copy, so the record keeps the old entries rather
      // than a pointer to the array that is about to be rewritten.
      dictionary->insert("Nums"_n, std::move(*array));
    }
  }
  return labels;
}

}  // namespace

platform::Result<void> save_old_page_labels(cos::Document& document, cos::Object& catalog) {
  cos::Dictionary* dictionary = catalog.as_dictionary();
  // A non-dictionary catalog, or one without /PageLabels, records nothing and creates no
  // /PieceInfo.
  if (dictionary == nullptr || !dictionary->contains("PageLabels")) return {};
  auto old = detached_page_labels(document, *dictionary->get("PageLabels"));
  if (!old) return platform::fail(std::move(old.error()));
  return cos::mutate_dict(document, *dictionary, {"PieceInfo", "Numerel"},
                          {.create = true, .make_indirect = true},
                          [&](cos::Document&, cos::Object& record) -> platform::Result<void> {
                            // A record that is missing or is not a dictionary starts over as an
                            // empty dictionary.
                            if (record.as_dictionary() == nullptr)
                              record = cos::Object(cos::Dictionary{});
                            // Replaces labels saved by any earlier stamp, so the record holds the
                            // labels from just before this one.
                            record.as_dictionary()->insert("PageLabels"_n, std::move(*old));
                            return {};
                          });
}

std::uint32_t build_page_label_nums(const numerel::StampRequest& request, std::uint32_t page_count,
                                    cos::Array& nums) {
  const auto labels = static_cast<std::uint32_t>(request.page_labels_size());
  // Labels beyond the page count are dropped: with 5 labels and 3 pages, entries 0, 1 and 2 are
  // written and 3 is returned.
  const std::uint32_t count = std::min(labels, page_count);
  // Clears what the caller passed in, so only the new entries remain.
  nums = cos::Array{};
  for (std::uint32_t i = 0; i < count; ++i) {
    // Keys are zero-based page indices, so each page starts its own one-page range, labelled by
    // its /P prefix alone.
    nums.push(cos::Object::number(i));
    nums.push(cos::Object(cos::Dictionary{
        {"P"_n, cos::text_string_object(request.page_labels(static_cast<int>(i)).label())}}));
  }
  return count;
}

platform::Result<std::uint32_t> set_page_labels(cos::Document& document,
                                                const numerel::StampRequest& request,
                                                std::uint32_t page_count) {
  constexpr cos::MutateOptions kOptions{.create = true, .make_indirect = true};
  return document.mutate_trailer(
      {"Root"}, kOptions,
      [&](cos::Document& d, cos::Object& catalog) -> platform::Result<std::uint32_t> {
        // Labels put into anything else would invent a catalog.
        if (catalog.as_dictionary() == nullptr)
          return platform::fail(platform::IoError(platform::IoErrorKind::InvalidData,
                                                  "Expected /Root to be a dictionary"));
        // Saving first keeps the copy from seeing the /Nums that is about to be written.
        if (auto saved = save_old_page_labels(d, catalog); !saved)
          return platform::fail(std::move(saved.error()));
        // Set by the inner lambda, since that mutation reports only success or failure.
        std::uint32_t written = 0;
        auto labelled =
            cos::mutate(d, catalog, {"PageLabels", "Nums"}, kOptions,
                        [&](cos::Document&, cos::Object& nums) -> platform::Result<void> {
                          cos::Array array;
                          written = build_page_label_nums(request, page_count, array);
                          nums = cos::Object(std::move(array));
                          return {};
                        });
        if (!labelled) return platform::fail(std::move(labelled.error()));
        auto pruned =
            cos::mutate(d, catalog, {"PageLabels"}, {},
                        [](cos::Document&, cos::Object& labels) -> platform::Result<void> {
                          if (cos::Dictionary* dictionary = labels.as_dictionary())
                            dictionary->remove("Kids");
                          return {};
                        });
        if (!pruned) return platform::fail(std::move(pruned.error()));
        return written;
      });
}

}  // namespace numerengine::server
