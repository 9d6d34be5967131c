/*
 * Shrinks a page's content clear of the stamp's band, and writes the matrix and a clip into the
 * page's front stream.
 */
#include "server/dodge_transform.hpp"

#include "byte_sink.hpp"
#include "pdf/page_geometry.hpp"

namespace numerengine::server {

namespace pdf = quirepdf::pdf;

platform::Result<pdf::Matrix> dodge_matrix(const pdf::Matrix& rotation, const pdf::Rectangle& box,
                                           bool top, double band) {
  auto view = rotation.transform_rect(box);
  if (!view) return platform::fail(std::move(view.error()));
  pdf::Rectangle free = *view;
  if (top)
    free.ury -= band;
  else
    free.lly += band;

  // The tighter of the two directions decides, so the content keeps its proportions.
  const double scale = view->height() / view->width() > free.height() / free.width()
                           ? free.height() / view->height()
                           : free.width() / view->width();
  // Example: a 600×800 view with a top band of 50 leaves 600×750; since 800/600 > 750/600, the
  // scale is 750/800 = 0.9375.
  const pdf::Rectangle scaled{view->llx * scale, view->lly * scale, view->urx * scale,
                              view->ury * scale};
  // With the view at the origin, this centres the content across the free width: (0 + 600 − 562.5)
  // × 0.5 = 18.75.
  const double tx = (free.llx + free.width() - scaled.width()) * 0.5;
  const double ty = top ? free.lly + free.height() - scaled.height() : free.lly;

  auto back = rotation.inverse();
  if (!back) return platform::fail(std::move(back.error()));
  const pdf::Matrix scaling{scale, 0, 0, scale, 0, 0};
  // In this order, a page point is turned upright, scaled, moved, and then turned back into page
  // coordinates.
  return pdf::Matrix::multiply(pdf::Matrix::multiply(pdf::Matrix::multiply(rotation, scaling),
                                                     pdf::Matrix::translation(tx, ty)),
                               *back);
}

platform::Result<pdf::Matrix> dodge_transform(quirepdf::cos::Document& document,
                                              const pdf::PageStack& stack, bool top, double band,
                                              std::string& front) {
  auto rotation = pdf::page_rotation_matrix(document, stack);
  if (!rotation) return platform::fail(std::move(rotation.error()));
  auto box = pdf::page_box(document, stack);
  if (!box) return platform::fail(std::move(box.error()));
  auto dodge = dodge_matrix(*rotation, *box, top, band);
  if (!dodge) return dodge;

  // The operators are built in their own sink and appended only after every write succeeds, so a
  // failure leaves front untouched.
  quirepdf::StringSink operators;
  if (auto written = pdf::write_matrix(*dodge, operators); !written)
    return platform::fail(written.error());
  if (auto written = operators.write(" cm\n"); !written) return platform::fail(written.error());
  // The rectangle follows cm, so it is read in M's coordinates: the clip is the page box as M
  // shrinks and moves it.
  if (auto written = pdf::write_rectangle(*box, operators); !written)
    return platform::fail(written.error());
  if (auto written = operators.write(" re W n\n"); !written) return platform::fail(written.error());
  front += operators.bytes();
  return dodge;
}

}  // namespace numerengine::server
