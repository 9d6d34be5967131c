// The stamp settings' "/nmv/stamp" request of a document, written page by page into the bytes
// the engine reads, and refused before it grows much past what an engine reads.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "platform/frame.hpp"
#include "protocol/os_string_units.hpp"
#include "stamp/location_bits.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {
namespace {

// The bytes that an element of `size` bytes takes in its message: at least a one-byte tag, its
// length and its bytes.
std::uint64_t ElementBytes(std::size_t size) {
  return 1 + google::protobuf::io::CodedOutputStream::VarintSize64(size) + size;
}

// Throws RequestTooLongException when `length` is more than an engine reads.
void CheckLength(std::uint64_t length, std::int32_t page_count) {
  if (length <= platform::kMaxRequestLength) return;
  throw RequestTooLongException("The stamp request of this document's " +
                                std::to_string(page_count) + " pages would be longer than the " +
                                std::to_string(platform::kMaxRequestLength) +
                                " bytes that an engine accepts.");
}

// The tag and length of a length-delimited field `field` of `length` bytes, after `out`.
void AppendLengthPrefix(int field, std::uint64_t length, std::string& out) {
  using google::protobuf::internal::WireFormatLite;
  using google::protobuf::io::CodedOutputStream;
  std::uint8_t prefix[16];  // a tag takes up to 5 bytes, a length up to 10
  std::uint8_t* end = CodedOutputStream::WriteTagToArray(
      WireFormatLite::MakeTag(field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED), prefix);
  end = CodedOutputStream::WriteVarint64ToArray(length, end);
  out.append(reinterpret_cast<const char*>(prefix), static_cast<std::size_t>(end - prefix));
}

// Appends `message` to `blocks` as an element of the repeated field `field`, through the
// reused `scratch`; the bytes it takes.
std::uint64_t AppendElement(int field, const google::protobuf::MessageLite& message,
                            std::string& scratch, ByteBlocks& blocks) {
  scratch.clear();
  AppendLengthPrefix(field, message.ByteSizeLong(), scratch);
  message.AppendToString(&scratch);
  blocks.Append(scratch);
  return scratch.size();
}

}  // namespace

FramedRequest StampSettings::BuildStampRequest(std::u16string_view path, std::int32_t page_count) {
  // A refused document takes no Bates numbers.
  const NamePatternContext context_before = context_;
  const std::int32_t location_bits_before = location_bits_;
  try {
    return WriteStampRequest(path, page_count);
  } catch (const RequestTooLongException&) {
    context_ = context_before;
    location_bits_ = location_bits_before;
    throw;
  }
}

// The request is written as protobuf writes it: the fields in number order, so that the file
// path comes first, then every page's stamp, every page's label, and last the font and the
// range. Each page's stamp and label go to blocks of their own as the page is numbered; the
// message's length, known at the end, goes before them.
FramedRequest StampSettings::WriteStampRequest(std::u16string_view path, std::int32_t page_count) {
  // Pages after the first that are not stamped take no Bates number.
  const std::int32_t stamped_pages = StampedPages(page_count);
  BeginDocument(path, page_count);
  // A count that cannot fit is refused at once, before the pages are numbered.
  CheckLength(LeastPagesBytes(std::max(stamped_pages, 0)), page_count);

  numerel::StampRequest before_pages;
  *before_pages.mutable_file_path() = ToOsString(path);
  numerel::StampRequest after_pages;
  after_pages.set_font(font_sizer_.Metrics().PostScriptName());
  numerel::RequestWrapper wrapper;
  wrapper.set_uri("/nmv/stamp");
  // The message's length so far, counted as it grows, so that it never grows much past the
  // limit.
  std::uint64_t length = wrapper.ByteSizeLong() +
                         ElementBytes(before_pages.ByteSizeLong() + after_pages.ByteSizeLong());
  PageWriter pages;
  for (std::int32_t page = 0; page < stamped_pages; ++page) {
    length += WriteStampedPage(pages);
    CheckLength(length, page_count);
    NextPage();
  }
  BatesRange range = GetBatesRange();
  after_pages.set_vkmt_bates_num_begin(std::move(range.begin));
  after_pages.set_vkmt_bates_num_end(std::move(range.end));

  const std::uint64_t stamp_length = before_pages.ByteSizeLong() + pages.specs.size() +
                                     pages.labels.size() + after_pages.ByteSizeLong();
  std::string head = wrapper.SerializeAsString();
  AppendLengthPrefix(numerel::RequestWrapper::kStampFieldNumber, stamp_length, head);
  CheckLength(head.size() + stamp_length, page_count);
  head += before_pages.SerializeAsString();
  std::vector<ByteBlocks> blocks;
  blocks.push_back(std::move(pages.specs));
  blocks.push_back(std::move(pages.labels));
  return FramedRequest(head, std::move(blocks), after_pages.SerializeAsString());
}

std::uint64_t StampSettings::WriteStampedPage(PageWriter& pages) const {
  pages.spec = PageSpec(context_, location_bits_);
  std::uint64_t bytes = AppendElement(numerel::StampRequest::kStampSpecsFieldNumber, pages.spec,
                                      pages.element, pages.specs);
  if (std::string label = page_label_.Render(context_); !label.empty()) {
    pages.label.set_label(std::move(label));
    bytes += AppendElement(numerel::StampRequest::kPageLabelsFieldNumber, pages.label,
                           pages.element, pages.labels);
  }
  return bytes;
}

numerel::StampSpec StampSettings::PageSpec(const NamePatternContext& context,
                                           std::int32_t location_bits) const {
  numerel::StampSpec spec;
  spec.set_text(bates_.Render(context));
  spec.set_location(LocationFromBits(location_bits));
  spec.set_font_size_in_points(static_cast<float>(font_sizer_.PointSize()));
  spec.set_distance_in_points(static_cast<float>(distance_in_points_));
  spec.set_dodge(dodge_);
  return spec;
}

std::uint64_t StampSettings::PageBytes(const NamePatternContext& context) const {
  std::size_t spec_size = PageSpec(context, location_bits_).ByteSizeLong();
  // When alternating, the side that takes fewer bytes.
  if (alternate_)
    spec_size =
        std::min(spec_size, PageSpec(context, AlternateSide(location_bits_)).ByteSizeLong());
  std::uint64_t bytes = ElementBytes(spec_size);
  if (std::string label = page_label_.Render(context); !label.empty()) {
    numerel::PageLabel page_label;
    page_label.set_label(std::move(label));
    bytes += ElementBytes(page_label.ByteSizeLong());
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

}  // namespace numdesk
