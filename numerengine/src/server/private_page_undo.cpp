#include "server/private_page_undo.hpp"

#include <string>

#include "byte_sink.hpp"
#include "cos/mutate.hpp"
#include "cos/path_lookup.hpp"
#include "pdf/content_streams.hpp"
#include "pdf/matrix.hpp"
#include "pdf/page_transforms.hpp"
#include "pdf/page_tree.hpp"
#include "platform/log.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::undo";

namespace cos = quirepdf::cos;
namespace pdf = quirepdf::pdf;

constexpr cos::MutateOptions kWalk{.make_indirect = true};
// As the stamp changed them: an object shared by several pages is changed once.
constexpr cos::MutateOptions kShared{.keep_first = true, .make_indirect = true};

// The content, then what the dodge moved along with it: annotations and pattern matrices,
// which do not follow the content's transformation by themselves.
platform::Result<void> restore_page(cos::Document& document, pdf::PageStack& stack,
                                    pdf::SharedContents& shared) {
  auto value = cos::lookup<cos::Object>(document, stack.back(),
                                        {"PieceInfo", "Numerel", "Private", "UndoMatrix"});
  if (!value) {
    LOG_DEBUG(kTarget, "a page record cannot be read: {}", value.error().text());
    return {};
  }
  auto undo = pdf::Matrix::from_object(*value, document);
  if (!undo) return {};  // no dodge recorded: the content never moved

  quirepdf::StringSink front;
  if (auto written = front.write("q\n"); !written)
    return platform::fail(std::move(written.error()));
  if (auto written = pdf::write_matrix(*undo, front); !written)
    return platform::fail(std::move(written.error()));
  if (auto written = front.write(" cm\n"); !written)
    return platform::fail(std::move(written.error()));
  if (auto wrapped = pdf::wrap_page_contents(document, front.take(), stack, "\nQ", shared);
      !wrapped)
    return wrapped;

  if (auto moved = cos::mutate_dict(document, stack.back(), {"Annots"}, kShared,
                                    [&](cos::Document& d, cos::Object& annotations) {
                                      return pdf::mutate_each_annotation(d, annotations, *undo);
                                    });
      !moved)
    return moved;
  return cos::mutate_dict(document, stack.back(), {"Resources", "Pattern"}, kShared,
                          [&](cos::Document& d, cos::Object& patterns) {
                            return pdf::mutate_each_matrix(d, patterns, *undo);
                          });
}

platform::Result<void> remove_page_record(cos::Document& document, pdf::PageStack& stack) {
  return cos::mutate_dict(document, stack.back(), {"PieceInfo"}, kWalk,
                          [](cos::Document&, cos::Object& piece_info) -> platform::Result<void> {
                            if (cos::Dictionary* dictionary = piece_info.as_dictionary())
                              dictionary->remove("Numerel");
                            return {};
                          });
}

}  // namespace

platform::Result<void> undo_page_dodges(cos::Document& document) {
  // Two walks: one record object may serve several pages (identical records are merged when
  // saved), so every page reads its matrix before any record is removed.
  pdf::SharedContents shared;
  auto restored = pdf::walk_pages(document, kWalk, [&](cos::Document& d, pdf::PageStack& stack) {
    return restore_page(d, stack, shared);
  });
  if (!restored) return restored;
  return pdf::walk_pages(document, kWalk, remove_page_record);
}

}  // namespace numerengine::server
