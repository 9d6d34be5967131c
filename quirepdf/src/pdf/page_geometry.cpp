/*
 * Works out a page's visible box, the matrix that turns it upright as displayed, and where a text
 * block goes on that displayed page. turned_page reads /Rotate and the box once and builds a
 * rotation plus a translation; the public functions here all start from it. fit_text_block
 * positions the block in the turned view's coordinates. It then carries that position back to the
 * page's own space with the rotation's inverse.
 */
#include "pdf/page_geometry.hpp"

#include <cmath>

#include "pdf/page_attributes.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::pdf {
namespace {

platform::Result<Rectangle> page_rectangle(cos::Document& document, const PageStack& stack,
                                           std::string_view key) {
  // MediaBox and CropBox are inheritable, so the value may come from an ancestor node.
  auto value = lookup_page_key(document, stack, key);
  if (!value) return platform::fail(std::move(value.error()));
  return Rectangle::from_object(*value, document);
}

struct Turn {
  double cos;
  double sin;
};

// The four turns page_rotation gives, exact.
Turn turn_of(double degrees) {
  // page_rotation is clockwise, so 90 uses sin -1: the matrix maps (x, y) to (y, -x). Any other
  // value, 0 included, gives the identity.
  if (degrees == 90) return {0, -1};
  if (degrees == 180) return {-1, 0};
  if (degrees == 270) return {0, 1};
  return {1, 0};
}

}  // namespace

platform::Result<Rectangle> page_box(cos::Document& document, const PageStack& stack) {
  auto crop = page_rectangle(document, stack, "CropBox");
  auto media = page_rectangle(document, stack, "MediaBox");
  if (!media) return media;
  // A missing or malformed crop box falls back to the media box, but a media box failure is
  // returned even when the crop box is fine.
  if (!crop) return media;  // no usable crop box: the media box is what shows
  // The intersection of the two boxes: media [0 0 612 792] with crop [10 10 700 700] gives [10 10
  // 612 700].
  return Rectangle{std::fmax(crop->llx, media->llx), std::fmax(crop->lly, media->lly),
                   std::fmin(crop->urx, media->urx), std::fmin(crop->ury, media->ury)};
}

namespace {

// The page's rotation matrix with the box it was made from, read once for callers needing both.
struct TurnedPage {
  Matrix rotation;
  Rectangle box;
};

platform::Result<TurnedPage> turned_page(cos::Document& document, const PageStack& stack) {
  const Turn turn = turn_of(page_rotation(document, stack));
  auto box = page_box(document, stack);
  if (!box) return platform::fail(std::move(box.error()));
  const Matrix turned{turn.cos, turn.sin, -turn.sin, turn.cos, 0, 0};
  // A NaN or infinite box fails here rather than giving an unordered bounding box.
  auto bounds = turned.transform_rect(*box);
  if (!bounds) return platform::fail(std::move(bounds.error()));
  // Translating by minus the turned box's lower-left corner moves that corner to the origin; 0 - x
  // rather than -x keeps a zero from becoming -0. Example: Rotate 90 on [0 0 612 792] maps x to
  // 0..792 and y to -612..0, so f becomes 612.
  return TurnedPage{{turned.a, turned.b, turned.c, turned.d, 0 - bounds->llx, 0 - bounds->lly},
                    *box};
}

}  // namespace

platform::Result<Matrix> page_rotation_matrix(cos::Document& document, const PageStack& stack) {
  auto turned = turned_page(document, stack);
  if (!turned) return platform::fail(std::move(turned.error()));
  return turned->rotation;
}

platform::Result<Rectangle> rotated_page_box(cos::Document& document, const PageStack& stack) {
  auto turned = turned_page(document, stack);
  if (!turned) return platform::fail(std::move(turned.error()));
  // The original box is mapped through the full matrix, so the result starts at the origin: [0 0
  // 792 612] in the example above.
  return turned->rotation.transform_rect(turned->box);
}

platform::Result<Matrix> place_text_block(cos::Document& document, const PageStack& stack,
                                          const TextBlockPlacement& placement) {
  auto placed = fit_text_block(document, stack, placement);
  if (!placed) return platform::fail(std::move(placed.error()));
  return placed->matrix;
}

platform::Result<PlacedTextBlock> fit_text_block(cos::Document& document, const PageStack& stack,
                                                 const TextBlockPlacement& placement) {
  auto turned = turned_page(document, stack);
  if (!turned) return platform::fail(std::move(turned.error()));
  auto view = turned->rotation.transform_rect(turned->box);
  if (!view) return platform::fail(std::move(view.error()));
  // The turned box is the page as the reader sees it, so these are the displayed width and height.
  const double view_width = std::fabs(view->urx - view->llx);
  const double view_height = std::fabs(view->ury - view->lly);

  double x = 0;
  // x is the block's left edge measured from the displayed page's left. Right alignment with
  // view_width 612, width 200 and distance 36 gives 376; Center ignores distance.
  switch (placement.alignment) {
    case Alignment::Left: x = placement.distance; break;
    case Alignment::Center: x = (view_width - placement.width) * 0.5; break;
    case Alignment::Right: x = view_width - placement.width - placement.distance; break;
  }
  // y starts at the block's top: distance below the top edge, or the block's height above distance
  // from the bottom. Dropping one font size gives the first baseline, so view_height 792, top,
  // distance 36 and size 12 give 744.
  double y =
      placement.top ? view_height - placement.distance : placement.distance + placement.height;
  y -= placement.font_size;

  // For each of the four turns the determinant is exactly 1.
  auto back = turned->rotation.inverse();
  if (!back) return platform::fail(std::move(back.error()));
  // The block is moved within the displayed view first, then carried back to unrotated page space
  // by the inverse.
  const Matrix placed = Matrix::multiply(Matrix::translation(x, y), *back);
  // The caller's sizes or an extreme box could still make a non-finite position.
  if (!placed.is_finite())
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput,
                                            "The text block's position is not a finite number"));
  // A hundredth of a point is rounding, not a cut.
  constexpr double kSlack = 0.01;
  // Only the horizontal edges are checked. A block counts as running past the page when it starts
  // more than 0.01 left of 0 or ends more than 0.01 past view_width, as a centred block wider than
  // the page does.
  return PlacedTextBlock{placed, x < -kSlack || x + placement.width > view_width + kSlack};
}

}  // namespace quirepdf::pdf
