#include "stamp/stamp_settings.hpp"

#include <algorithm>
#include <limits>
#include <sstream>
#include <utility>

#include <google/protobuf/io/coded_stream.h>

#include "fonts/base_font_metrics.hpp"
#include "platform/frame.hpp"
#include "protocol/os_string_units.hpp"
#include "stamp/location_bits.hpp"
#include "text/wide_text.hpp"

namespace numdesk {
namespace {

std::string Padded(const NamePattern& pattern, std::int64_t value) {
  std::ostringstream out;
  WriteZeroPadded(out, pattern.NumberFormatOf(value));
  return out.str();
}

}  // namespace

StampSettings::StampSettings(const StampOptions& options)
    : distance_in_points_(options.distance_in_points),
      font_sizer_(&pdf::GetBaseFontMetrics(options.font_index), options.font_size_in_points,
                  options.font_size_in_points),
      location_bits_(options.location_bits),
      base_location_bits_(options.location_bits),
      // A centred stamp has no side to swap.
      alternate_(options.alternate && HasSide(options.location_bits)),
      dodge_(options.dodge),
      first_pages_only_(options.first_pages_only) {
  bates_.Parse(options.bates_text, context_);
  NamePatternContext scratch;
  document_name_.Parse(options.document_name_pattern, scratch);
  page_label_.Parse(options.page_label_pattern, scratch);
}

std::int32_t StampSettings::StampedPages(std::int32_t page_count) const {
  return first_pages_only_ ? std::clamp(page_count, 0, 1) : page_count;
}

void StampSettings::BeginDocument(std::u16string_view path, std::int32_t page_count) {
  location_bits_ = base_location_bits_;
  const std::int64_t first = context_.Number(TokenKind::kBatesNumber);
  context_.SetDocument(WideToUtf8(path), first, page_count,
                       context_.Number(TokenKind::kDocNumber));
  // A document's range is the numbers it takes: with first pages only, the one its first
  // page carries, so that the next document's range does not overlap it.
  if (first_pages_only_)
    context_.SetNumber(TokenKind::kLastBates, first + StampedPages(page_count) - 1);
}

void StampSettings::BuildStampRequest(std::u16string_view path, std::int32_t page_count,
                                      numerel::RequestWrapper& wrapper) {
  // A refused document takes no Bates numbers.
  const NamePatternContext context_before = context_;
  const std::int32_t location_bits_before = location_bits_;
  const auto refuse = [&] {
    context_ = context_before;
    location_bits_ = location_bits_before;
    // Clear would keep the built elements for reuse; a fresh message gives their memory back.
    numerel::RequestWrapper().Swap(&wrapper);
    throw RequestTooLongException(
        "The stamp request of this document's " + std::to_string(page_count) +
        " pages would be longer than the " + std::to_string(platform::kMaxRequestLength) +
        " bytes that an engine accepts.");
  };
  // Pages after the first that are not stamped take no Bates number.
  const std::int32_t stamped_pages = StampedPages(page_count);
  BeginDocument(path, page_count);
  // Built in memory, a page's elements take many times the bytes they are sent as: a count
  // that cannot fit is refused before anything is built for it.
  if (LeastPagesBytes(std::max(stamped_pages, 0)) > platform::kMaxRequestLength) refuse();

  wrapper.Clear();
  wrapper.set_uri("/nmv/stamp");
  numerel::StampRequest& request = *wrapper.mutable_stamp();
  *request.mutable_file_path() = ToOsString(path);
  request.set_font(font_sizer_.Metrics().PostScriptName());
  // The request's length so far, counted as it grows, so that it never grows much past the
  // limit; the whole request is measured at the end.
  std::size_t length = request.ByteSizeLong();
  const auto add_element = [&length](const google::protobuf::Message& element) {
    const std::size_t size = element.ByteSizeLong();
    length += 1 + google::protobuf::io::CodedOutputStream::VarintSize64(size) + size;
  };
  for (std::int32_t page = 0; page < stamped_pages; ++page) {
    numerel::StampSpec& spec = *request.add_stamp_specs();
    spec.set_text(bates_.Render(context_));
    spec.set_location(LocationFromBits(location_bits_));
    spec.set_font_size_in_points(static_cast<float>(font_sizer_.PointSize()));
    spec.set_distance_in_points(static_cast<float>(distance_in_points_));
    spec.set_dodge(dodge_);
    add_element(spec);
    if (std::string label = page_label_.Render(context_); !label.empty()) {
      numerel::PageLabel& page_label = *request.add_page_labels();
      page_label.set_label(std::move(label));
      add_element(page_label);
    }
    if (length > platform::kMaxRequestLength) refuse();
    NextPage();
  }
  BatesRange range = GetBatesRange();
  request.set_vkmt_bates_num_begin(std::move(range.begin));
  request.set_vkmt_bates_num_end(std::move(range.end));
  if (wrapper.ByteSizeLong() > platform::kMaxRequestLength) refuse();
}

std::uint64_t StampSettings::PageBytes(const NamePatternContext& context) const {
  numerel::StampSpec spec;
  spec.set_text(bates_.Render(context));
  spec.set_font_size_in_points(static_cast<float>(font_sizer_.PointSize()));
  spec.set_distance_in_points(static_cast<float>(distance_in_points_));
  spec.set_dodge(dodge_);
  // When alternating, the side that takes fewer bytes.
  spec.set_location(LocationFromBits(location_bits_));
  std::size_t spec_size = spec.ByteSizeLong();
  if (alternate_) {
    spec.set_location(LocationFromBits(AlternateSide(location_bits_)));
    spec_size = std::min(spec_size, spec.ByteSizeLong());
  }
  // Each element is at least a one-byte tag, its length and its bytes.
  const auto element = [](std::size_t size) -> std::uint64_t {
    return 1 + google::protobuf::io::CodedOutputStream::VarintSize64(size) + size;
  };
  std::uint64_t bytes = element(spec_size);
  if (std::string label = page_label_.Render(context); !label.empty()) {
    numerel::PageLabel page_label;
    page_label.set_label(std::move(label));
    bytes += element(page_label.ByteSizeLong());
  }
  return bytes;
}

std::uint64_t StampSettings::LeastPagesBytes(std::int32_t pages) const {
  // The page's numbers are the only tokens that change from page to page, and a number's text
  // is no shorter than that of any number nearer to 0. So each of a few runs of pages adds no
  // fewer bytes than its length times those of a page with the run's numbers nearest to 0.
  constexpr std::int64_t kRuns = 64;
  const auto nearest_to_zero = [](std::int64_t first, std::int64_t last) {
    return first > 0 ? first : last < 0 ? last : 0;
  };
  const auto plus = [](std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
  };
  const std::int64_t bates = context_.Number(TokenKind::kBatesNumber);
  const std::int64_t page = context_.Number(TokenKind::kPageNumber);
  std::uint64_t bytes = 0;
  for (std::int64_t run = 0; run < kRuns; ++run) {
    const std::int64_t begin = std::int64_t{pages} * run / kRuns;
    const std::int64_t end = std::int64_t{pages} * (run + 1) / kRuns;
    if (begin == end) continue;
    NamePatternContext nearest = context_;
    nearest.SetNumber(TokenKind::kBatesNumber,
                      nearest_to_zero(plus(bates, begin), plus(bates, end - 1)));
    nearest.SetNumber(TokenKind::kPageNumber,
                      nearest_to_zero(plus(page, begin), plus(page, end - 1)));
    bytes += static_cast<std::uint64_t>(end - begin) * PageBytes(nearest);
  }
  return bytes;
}

void StampSettings::NextPage() {
  context_.NextPage();
  if (alternate_) location_bits_ = AlternateSide(location_bits_);
}

BatesRange StampSettings::GetBatesRange() const {
  if (!bates_.HasToken(TokenKind::kBatesNumber)) return {};
  const std::int64_t first = context_.Number(TokenKind::kFirstBates);
  const std::int64_t last = context_.Number(TokenKind::kLastBates);
  if (page_label_.Text().empty()) return {Padded(bates_, first), Padded(bates_, last)};
  // The labels of the first and the last stamped page, page numbers included: after the
  // stamped pages the context's page number stands past them.
  NamePatternContext labels = context_;
  labels.SetNumber(TokenKind::kBatesNumber, first);
  labels.SetNumber(TokenKind::kPageNumber, 1);
  std::string begin = page_label_.Render(labels);
  labels.SetNumber(TokenKind::kBatesNumber, last);
  labels.SetNumber(TokenKind::kPageNumber,
                   StampedPages(static_cast<std::int32_t>(context_.Number(TokenKind::kPageCount))));
  return {std::move(begin), page_label_.Render(labels)};
}

std::string StampSettings::FormatBatesRange() const {
  return Padded(bates_, context_.Number(TokenKind::kFirstBates)) + "-" +
         Padded(bates_, context_.Number(TokenKind::kBatesNumber) - 1) + " ";
}

std::u16string StampSettings::BuildDocumentName(std::u16string_view suffix) const {
  std::u16string name = Utf8ToWide(document_name_.Render(context_));
  if (!name.empty()) name += suffix;
  return name;
}

std::int64_t StampSettings::RestartDocument() {
  const std::int64_t first = context_.Number(TokenKind::kFirstBates);
  context_.SetNumber(TokenKind::kBatesNumber, first);
  return first;
}

}  // namespace numdesk
