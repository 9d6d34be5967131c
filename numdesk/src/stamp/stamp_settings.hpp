#pragma once
// What one stamp run or one label sheet needs: the stamp's font, size and place, the three name
// patterns and the numbering context that runs through all documents. Texts are UTF-8; paths
// and new names are UTF-16. Used by one thread at a time.
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/engine_exceptions.hpp"
#include "fonts/fontsizer.hpp"
#include "patterns/name_pattern.hpp"
#include "patterns/name_pattern_context.hpp"
#include "protocol/byte_blocks.hpp"
#include "protocol/framed_request.hpp"
#include "protocol/numerel.pb.h"
#include "vitrel/obj.hpp"

namespace numdesk {

// The run page's choices, as the Bates Numbers and Rename pages hold them.
struct StampOptions {
  std::string bates_text;
  // kLocation* bits of stamp/location_bits.hpp.
  std::int32_t location_bits = 0;
  // Swap left and right after every stamped page; ignored for a centred stamp.
  bool alternate = false;
  // From the page's edge; on label sheets, the text's margin inside the label.
  double distance_in_points = 0;
  // 0 to 11, the order of fonts/base_font_metrics.hpp.
  std::int32_t font_index = 0;
  double font_size_in_points = 0;
  bool dodge = false;
  // Empty: pages get no labels.
  std::string page_label_pattern;
  // Empty: documents keep their names.
  std::string document_name_pattern;
  bool first_pages_only = false;
};

// A document whose stamp request would be longer than an engine reads.
class RequestTooLongException : public WhatException {
 public:
  using WhatException::WhatException;
};

// The first and last Bates text of one document.
struct BatesRange {
  std::string begin;
  std::string end;

  friend bool operator==(const BatesRange&, const BatesRange&) = default;
};

class StampSettings {
 public:
  // Only the Bates text fills the settings' context: the other two patterns parse with a
  // scratch one. Throws pdf::NoSuchBaseFontException for a font index outside 0 to 11.
  explicit StampSettings(const StampOptions& options);

  // An independent copy, numbering state included, as the run job keeps one per document in
  // flight so that the document can be numbered again.
  StampSettings Clone() const { return *this; }

  // The run page sets the run-level numbers here; the run job calls NextDocument on it.
  NamePatternContext& Context() { return context_; }
  const NamePatternContext& Context() const { return context_; }

  // Starts a document at the current Bates number and document number, at the base location.
  void BeginDocument(std::u16string_view path, std::int32_t page_count);

  // Begins the document and writes its "/nmv/stamp" request, framed as it is sent, advancing
  // the Bates number once per stamped page. The request is written page by page: beyond its
  // own bytes, nothing is kept for a page. A request longer than an engine reads (a page count
  // that no real document has) throws RequestTooLongException before it is written whole, and
  // leaves the settings as they were.
  FramedRequest BuildStampRequest(std::u16string_view path, std::int32_t page_count);

  // The current document's range, the first and last of the numbers its stamped pages take:
  // their page labels when pages get labels, else the bare numbers; empty when the Bates text
  // has no Bates number.
  BatesRange GetBatesRange() const;

  // "first-last " of the document just stamped, for the run log: its first number and the one
  // before the current, in the Bates number's width.
  std::string FormatBatesRange() const;

  // The document's new name followed by `suffix` (its extension), or empty when the document
  // keeps its name.
  std::u16string BuildDocumentName(std::u16string_view suffix) const;

  // Puts the current Bates number back to the document's first and returns it.
  std::int64_t RestartDocument();

  // Renders the Bates text of the current page (UTF-8).
  std::string RenderBatesText() const { return bates_.Render(context_); }

  // On to the next page: the next Bates number, and the other side when alternating.
  void NextPage();

  // Label sheets have no page content to dodge.
  void ClearDodge() { dodge_ = false; }

  double DistanceInPoints() const { return distance_in_points_; }
  std::int32_t LocationBits() const { return location_bits_; }

  // Writes the settings' part of a new label-sheet PDF: the private-data record with the file
  // name and the old page labels, the catalog's new page labels, and the font. Returns the font
  // dictionary, or a null object when the font size is 0.
  Cos::RefCPtr<Cos::Obj> PrepareDocument(const Cos::RefCPtr<Cos::Doc>& doc);

  // The /Nums array of the page labels that PrepareDocument made; empty before.
  const Cos::RefCPtr<Cos::Obj>& PageLabelNumbers() const { return page_label_numbers_; }

  // The stamp's font at its size, with the size as leading: measures and writes label texts.
  const pdf::Fontsizer& FontSizer() const { return font_sizer_; }

 private:
  // How many of a document's pages are stamped, each taking a Bates number.
  std::int32_t StampedPages(std::int32_t page_count) const;
  // What writes the pages of one request: their stamps and labels in blocks of their own, and
  // one page's messages, reused from page to page.
  struct PageWriter {
    ByteBlocks specs;
    ByteBlocks labels;
    numerel::StampSpec spec;
    numerel::PageLabel label;
    std::string element;
  };

  // BuildStampRequest's work; throws RequestTooLongException as soon as the request is known
  // to be too long, leaving the settings part way.
  FramedRequest WriteStampRequest(std::u16string_view path, std::int32_t page_count);
  // Writes the current page's stamp and label; the bytes they add to the request.
  std::uint64_t WriteStampedPage(PageWriter& pages) const;
  // The stamp of a page numbered as in `context`, at `location_bits`.
  numerel::StampSpec PageSpec(const NamePatternContext& context, std::int32_t location_bits) const;
  // The fewest bytes that the first `pages` pages of the current document add to its request.
  std::uint64_t LeastPagesBytes(std::int32_t pages) const;
  // The bytes that a page numbered as in `context` adds, or fewer when alternating.
  std::uint64_t PageBytes(const NamePatternContext& context) const;

  double distance_in_points_;
  pdf::Fontsizer font_sizer_;
  std::int32_t location_bits_;
  std::int32_t base_location_bits_;
  bool alternate_;
  bool dodge_;
  NamePatternContext context_;
  NamePattern bates_;
  NamePattern page_label_;
  NamePattern document_name_;
  bool first_pages_only_;
  Cos::RefCPtr<Cos::Obj> page_label_numbers_;
};

}  // namespace numdesk
