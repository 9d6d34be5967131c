#include "stamp/stamp_settings.hpp"

#include <algorithm>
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
    wrapper.Clear();
    throw RequestTooLongException(
        "The stamp request of this document's " + std::to_string(page_count) +
        " pages would be longer than the " + std::to_string(platform::kMaxRequestLength) +
        " bytes that an engine accepts.");
  };
  // Pages after the first that are not stamped take no Bates number.
  const std::int32_t stamped_pages = StampedPages(page_count);
  // Each stamp spec takes at least its field's tag and length: a count far beyond the limit is
  // refused before anything is built for it.
  if (static_cast<std::uint64_t>(std::max(stamped_pages, 0)) * 2 > platform::kMaxRequestLength)
    refuse();

  BeginDocument(path, page_count);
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
