#pragma once
// Where things are on a page: its visible box, its rotation, and the placement of a text
// block by edge, alignment and distance as the page is displayed.
#include "cos/document.hpp"
#include "pdf/alignment.hpp"
#include "pdf/matrix.hpp"
#include "pdf/page_tree.hpp"
#include "pdf/rectangle.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

// The media box cut down to the crop box (an unusable crop box is ignored). Boxes that do not
// overlap give a rectangle whose lower-left corner lies beyond its upper-right one.
platform::Result<Rectangle> page_box(cos::Document& document, const PageStack& stack);

// Turns the page as a viewer displays it (clockwise by /Rotate, as page_rotation reads it) and
// moves the page box's lower-left corner to the origin.
platform::Result<Matrix> page_rotation_matrix(cos::Document& document, const PageStack& stack);

// The page box in that turned view.
platform::Result<Rectangle> rotated_page_box(cos::Document& document, const PageStack& stack);

// What a block laid out by write_text_block must be transformed by so that it stands upright
// on the displayed page, `distance` from the chosen top or bottom edge and (unless centred)
// from the chosen side. `width` and `height` are the block's; `font_size` puts the first
// baseline one size below the block's top.
struct TextBlockPlacement {
  double width;
  double height;
  bool top;
  Alignment alignment;
  double distance;
  double font_size;
};
platform::Result<Matrix> place_text_block(cos::Document& document, const PageStack& stack,
                                          const TextBlockPlacement& placement);

// The same, and whether the block, so placed, runs past the displayed page's left or right
// edge: the page then shows only part of it.
struct PlacedTextBlock {
  Matrix matrix;
  bool wider_than_page;
};
platform::Result<PlacedTextBlock> fit_text_block(cos::Document& document, const PageStack& stack,
                                                 const TextBlockPlacement& placement);

}  // namespace quirepdf::pdf
