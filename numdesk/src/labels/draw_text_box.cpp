/*
 * Writes a text block into a content stream, clipped to its box and placed by the location flags.
 * It is wrapped in q and Q, so the clip and colours end with it.
 */
#include "labels/draw_text_box.hpp"

#include <ostream>

#include "stamp/location_bits.hpp"
#include "vitrel/cosconv.hpp"

namespace numdesk {
namespace {

void WriteBox(const TextBox& box, std::ostream& content) {
  Cos::WriteReal(box.x, content);
  content << ' ';
  Cos::WriteReal(box.y, content);
  content << ' ';
  Cos::WriteReal(box.width, content);
  content << ' ';
  Cos::WriteReal(box.height, content);
}

int AlignmentOf(std::int32_t flags) {
  if (flags & kLocationRight) return pdf::kAlignRight;
  if (flags & kLocationLeft) return pdf::kAlignLeft;
  return pdf::kAlignCentre;
}

}  // namespace

void DrawTextBox(std::string_view text, std::string_view font_resource_name,
                 const pdf::Fontsizer& sizer, const TextBox& box, std::ostream& content,
                 double margin, std::int32_t flags) {
  // Black fill and stroke. "re W n" sets the clip to the box without painting it.
  content << "\nq\n0 g 0 G\n";
  WriteBox(box, content);
  content << " re W n\n";
  const pdf::TextExtent block = sizer.Measure(text);
  const double left = (flags & kLocationLeft)    ? margin
                      : (flags & kLocationRight) ? box.width - block.width - margin
                                                 : (box.width - block.width) * 0.5;
  // `top` is where the block's top edge sits, and subtracting the leading puts the origin on the
  // first baseline. Centred in a box 50 high, a block 20 high with leading 10 gives top 35 and a
  // first baseline 25 above box.y.
  const double top = (flags & kLocationBottom) ? block.height + margin
                     : (flags & kLocationTop)  ? box.height - margin
                                               : (box.height + block.height) * 0.5;
  Cos::WriteMatrix(content, Cos::TranslationMatrix(box.x + left, box.y + top - sizer.Leading()));
  content << " cm\n";
  sizer.Write(text, font_resource_name, content, AlignmentOf(flags), block.width);
  content << "Q\n";
}

}  // namespace numdesk
