/*
 * Records a dodge on a page: its annotations are transformed by the dodge matrix, and a record
 * under the page's /PieceInfo /Numerel gathers the dodge's inverse and a date. own_piece_info must
 * run first so that the record lands in a dictionary the page alone holds; set_record_entries
 * composes each new inverse with the one already stored.
 */
#include "server/page_dodge_record.hpp"

#include "cos/mutate.hpp"
#include "pdf/page_transforms.hpp"
#include "server/resolved_object.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;
namespace pdf = quirepdf::pdf;
using cos::literals::operator""_n;

constexpr cos::MutateOptions kRecordOptions{.create = true, .keep_first = true};

// Makes the page's /PieceInfo a direct dictionary of its own.
platform::Result<void> own_piece_info(cos::Document& document, cos::Dictionary& page) {
  const cos::Object* current = page.get("PieceInfo");
  // A missing entry resolves as null and, like any other non-dictionary, becomes an empty
  // dictionary; an indirect one comes back as its object, to be stored directly.
  auto own = resolved_object(document, current != nullptr ? *current : cos::Object::null());
  if (!own) return platform::fail(std::move(own.error()));
  if (own->as_dictionary() == nullptr) *own = cos::Object(cos::Dictionary{});
  page.insert("PieceInfo"_n, std::move(*own));
  return {};
}

platform::Result<void> set_record_entries(cos::Document& document, cos::Object& record,
                                          const pdf::Matrix& dodge, const cos::Object& date) {
  // A singular dodge has no inverse and fails before the record is touched.
  auto undo = dodge.inverse();
  if (!undo) return platform::fail(std::move(undo.error()));
  if (record.is_null()) record = cos::Object(cos::Dictionary{});

  auto composed = cos::mutate(document, record, {"Private", "UndoMatrix"}, kRecordOptions,
                              [&](cos::Document& d, cos::Object& matrix) -> platform::Result<void> {
                                // An entry that does not read as a matrix counts as identity, so a
                                // first dodge stores its inverse alone.
                                auto earlier = pdf::Matrix::from_object(matrix, d);
                                const pdf::Matrix before =
                                    earlier ? *earlier : pdf::Matrix::identity();
                                // After dodges A then B, the stored matrix is B⁻¹ × A⁻¹.
                                matrix = pdf::Matrix::multiply(*undo, before).to_object();
                                return {};
                              });
  // A failed matrix update leaves /LastModified as it was.
  if (!composed) return composed;
  return cos::mutate(document, record, {"LastModified"}, kRecordOptions,
                     [&](cos::Document&, cos::Object& value) -> platform::Result<void> {
                       value = date;
                       return {};
                     });
}

}  // namespace

platform::Result<void> transform_page_annots(cos::Document& document, pdf::PageStack& stack,
                                             const pdf::Matrix& dodge) {
  // Checked first so that a page without annotations gains no /Annots entry.
  if (!stack.back().contains("Annots")) return {};
  return cos::mutate_dict(document, stack.back(), {"Annots"},
                          {.keep_first = true, .make_indirect = true},
                          [&](cos::Document& d, cos::Object& annotations) {
                            return pdf::mutate_each_annotation(d, annotations, dodge);
                          });
}

platform::Result<void> set_page_piece_info(cos::Document& document, pdf::PageStack& stack,
                                           const pdf::Matrix& dodge, const cos::Object& date) {
  // This must come before the mutation below, so the record is never written into a shared
  // indirect /PieceInfo.
  if (auto owned = own_piece_info(document, stack.back()); !owned) return owned;
  return cos::mutate_dict(document, stack.back(), {"PieceInfo", "Numerel"},
                          {.create = true, .keep_first = true, .make_indirect = true},
                          [&](cos::Document& d, cos::Object& record) {
                            return set_record_entries(d, record, dodge, date);
                          });
}

void set_page_last_modified(pdf::PageStack& stack, const cos::Object& date) {
  stack.back().insert("LastModified"_n, date);
}

}  // namespace numerengine::server
