/*
 * Opens a PDF and applies one stamp request in memory. Requests that are empty or hold unwritable
 * lengths are refused before the file is opened. After that the document is checked for encryption
 * and object sizes. Document information is written next, then the font is registered and the
 * pages stamped, and finally page labels are set, with the response counts filled along the way.
 * The open document is handed back with the response, so the later save can append the changes.
 */
#include "server/stamp_pdf.hpp"

#include "cos/convert.hpp"
#include "cos/listed_objects_check.hpp"
#include "cos/path_lookup.hpp"
#include "pdf/font_registry.hpp"
#include "server/document_info.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/error_translation.hpp"
#include "server/numerel.pb.h"
#include "server/os_string.hpp"
#include "server/page_labels.hpp"
#include "server/stamp_date.hpp"
#include "server/stamp_lengths.hpp"
#include "server/stamp_pages.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;
using numerlib::server::Error;
using numerlib::server::from_error_chain;

// The page count for the labels: the pages the walk saw, else what the page tree's root says.
HandlerResult<std::uint32_t> label_page_count(cos::Document& document, std::uint32_t seen) {
  // When the walk saw no page, because there were no stamp specs or no leaves, the root's /Count
  // is used instead.
  if (seen != 0) return seen;
  auto count = cos::lookup<std::uint32_t>(document, document.trailer(), {"Root", "Pages", "Count"});
  if (!count) return std::unexpected(from_error_chain(std::move(count.error())));
  return *count;
}

}  // namespace

HandlerResult<numerel::StampResponse> stamp_document(const numerel::StampRequest& request,
                                                     cos::Document& document,
                                                     std::string_view stamp_date,
                                                     cos::RandomGenerator& rng) {
  // Encrypted files are refused before any change is made.
  if (document.is_encrypted()) return std::unexpected(Error::from_code(numerel::Encrypted));
  // Refused as the count refuses it, before anything is parsed.
  if (auto sizes = cos::check_listed_objects(document); !sizes)
    return std::unexpected(from_error_chain(std::move(sizes.error())));
  // Built once and passed both to the document information and to every stamped page, so all of
  // them carry the same instant.
  const cos::Object date = cos::text_string_object(pdf_date_string(stamp_date));
  if (auto written = write_document_info(document, request, date); !written)
    return std::unexpected(from_error_chain(std::move(written.error())));

  PageCounts pages;
  if (request.stamp_specs_size() > 0) {
    // The object number is reserved before the font object exists, so the registry and each page
    // can refer to it; a font is only added when there are specs to stamp.
    const cos::Id font{document.reserve_object_number(), 0};
    if (auto registered = quirepdf::pdf::mutate_font_registry(document, request.font(), font);
        !registered)
      return std::unexpected(from_error_chain(std::move(registered.error())));
    auto stamped = stamp_pages(request, document, font, date, rng);
    if (!stamped) return std::unexpected(std::move(stamped.error()));
    pages = *stamped;
  }

  numerel::StampResponse response;
  // Starts as the pages the walk saw; the label step below may replace it.
  response.set_page_count(pages.seen);
  response.set_page_stamped_count(pages.stamped);
  response.set_page_cut_count(pages.cut);
  response.set_first_page_cut(pages.first_cut);
  // With labels but no specs, pages.seen is 0, so a tree whose root /Count is 12 reports a
  // page_count of 12.
  if (request.page_labels_size() > 0) {
    auto page_count = label_page_count(document, pages.seen);
    if (!page_count) return std::unexpected(std::move(page_count.error()));
    auto labelled = set_page_labels(document, request, *page_count);
    if (!labelled) return std::unexpected(from_error_chain(std::move(labelled.error())));
    response.set_page_count(*page_count);
    response.set_page_renamed_count(*labelled);
  }
  // Runs only after every change of the request has succeeded.
  document.compact_new_objects();
  return response;
}

HandlerResult<StampedPdf> stamp_pdf(const numerel::StampRequest& request,
                                    std::string_view stamp_date, cos::RandomGenerator& rng) {
  if (request.stamp_specs_size() == 0 && request.page_labels_size() == 0)
    return std::unexpected(Error::bad_request("labels and stamp both empty: nothing to do"));
  if (auto refused = unwritable_length(request)) return std::unexpected(std::move(*refused));
  auto document = cos::Document::open(numerlib::server::path_from_os_string(request.file_path()));
  if (!document) return std::unexpected(from_error_chain(std::move(document.error())));
  // The save's journal record reaches the disk while the pages are stamped.
  document->prepare_update_journal(kEndOfRevisionMarker);
  // On failure the partly changed document is dropped here and never reaches a save.
  auto response = stamp_document(request, *document, stamp_date, rng);
  if (!response) return std::unexpected(std::move(response.error()));
  // The document moves out still open, so the pending save can append to it.
  return StampedPdf{std::move(*response), std::move(*document)};
}

}  // namespace numerengine::server
