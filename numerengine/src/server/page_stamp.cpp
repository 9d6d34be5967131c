#include "server/page_stamp.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "byte_sink.hpp"
#include "pdf/content_streams.hpp"
#include "pdf/page_attributes.hpp"
#include "pdf/page_geometry.hpp"
#include "pdf/text_layout.hpp"
#include "platform/io_error.hpp"
#include "server/dodge_transform.hpp"
#include "server/page_dodge_record.hpp"
#include "server/stamp_position.hpp"
#include "server/stamp_resources.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;
namespace pdf = quirepdf::pdf;

// "\nQ q\n0 g 0 G\n" P " cm\n" text "\nQ\n": the stamp in black, after the page's content;
// before the first "Q", one more for each state that the content leaves open.
platform::Result<std::string> back_stream(const pdf::Matrix& placement,
                                          const std::string& text_operators,
                                          std::uint64_t unclosed) {
  quirepdf::StringSink matrix;
  if (auto written = pdf::write_matrix(placement, matrix); !written)
    return platform::fail(written.error());
  std::string closing = "\n";
  for (std::uint64_t i = 0; i < unclosed; ++i) closing += "Q ";
  return closing + "Q q\n0 g 0 G\n" + matrix.bytes() + " cm\n" + text_operators + "\nQ\n";
}

// Each state that the content restores without saving it costs the wrapper one "q" before
// the content, and readers keep every open state: poppler takes 0.3 s and 34 MB to draw a page
// 4,096 states deep, 9.5 s and 550 MB at 100,000 (about 0.1 ms and 5.5 KB a state). Producers
// leave a handful unmatched; more than this is no drawing that a reader should be made to pay for.
constexpr std::uint64_t kMostUnmatchedRestores = 4096;

platform::Result<void> refuse_deep_wrapping(const pdf::ContentBalance& balance) {
  if (balance.unmatched_restores <= kMostUnmatchedRestores) return {};
  return platform::fail(platform::IoError::invalid_data(fmt::format(
      "the page's content ends {} more graphics states than it begins (a \"Q\" without its "
      "\"q\"); the stamp can be kept apart from at most {}",
      balance.unmatched_restores, kMostUnmatchedRestores)));
}

// stamp_page, which keeps its StampFit in `fit`.
platform::Result<void> draw_stamp(cos::Document& document, pdf::PageStack& stack,
                                  const numerel::StampSpec& spec, const StampStyle& style,
                                  StampFit& fit) {
  const StampPosition position = stamp_position(spec.location());
  // Points of the page as it is shown: a page unit of /UserUnit points takes fewer of them.
  const double unit = pdf::page_user_unit(document, stack);
  const double size = static_cast<double>(spec.font_size_in_points()) / unit;
  const double distance = static_cast<double>(spec.distance_in_points()) / unit;
  std::string front = "q\n";

  quirepdf::StringSink text;
  auto block = pdf::write_text_block(
      spec.text(), {style.resource, style.metrics, size, size, position.alignment}, text);
  if (!block) return platform::fail(std::move(block.error()));
  auto placement = pdf::fit_text_block(
      document, stack,
      {block->width, block->height, position.top, position.alignment, distance, size});
  if (!placement) return platform::fail(std::move(placement.error()));
  fit = placement->wider_than_page ? StampFit::WiderThanPage : StampFit::Fits;
  // Content that restores more states than it saves would pop the wrapper's own, and the
  // stamp would be drawn in the content's state, or not at all.
  auto balance = pdf::page_content_balance(document, stack, style.balances);
  if (!balance) return platform::fail(std::move(balance.error()));
  if (auto opened = refuse_deep_wrapping(*balance); !opened) return opened;
  auto back = back_stream(placement->matrix, text.bytes(), balance->unclosed_saves);
  if (!back) return platform::fail(std::move(back.error()));

  std::optional<pdf::Matrix> dodge;
  if (spec.dodge()) {
    auto moved = dodge_transform(document, stack, position.top, block->height + distance, front);
    if (!moved) return platform::fail(std::move(moved.error()));
    dodge = *moved;
  }
  // After the dodge's transformation, so that what the content restores keeps it.
  for (std::uint64_t i = 0; i < balance->unmatched_restores; ++i) front += "q\n";

  if (auto wrapped = pdf::wrap_page_contents(document, std::move(front), stack, std::move(*back),
                                             style.shared_contents, &style.fronts, &style.balances);
      !wrapped)
    return wrapped;
  if (auto added = add_stamp_resources(document, stack, style.resource, style.font,
                                       dodge ? &*dodge : nullptr);
      !added)
    return added;
  if (!dodge) return {};

  if (auto moved = transform_page_annots(document, stack, *dodge); !moved) return moved;
  if (auto recorded = set_page_piece_info(document, stack, *dodge, style.date); !recorded)
    return recorded;
  set_page_last_modified(stack, style.date);
  return {};
}

}  // namespace

platform::Result<StampFit> stamp_page(cos::Document& document, pdf::PageStack& stack,
                                      const numerel::StampSpec& spec, const StampStyle& style) {
  StampFit fit = StampFit::Fits;
  if (auto drawn = draw_stamp(document, stack, spec, style, fit); !drawn)
    return platform::fail(std::move(drawn.error()));
  return fit;
}

}  // namespace numerengine::server
