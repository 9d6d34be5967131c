#pragma once
// Stamping a PDF document: its document information, the stamp font and its record, the
// pages and the page labels, all in memory until the save that follows.
#include <string_view>

#include "cos/document.hpp"
#include "cos/save.hpp"
#include "server/handler_result.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

struct StampedPdf {
  numerel::StampResponse response;
  quirepdf::cos::Document document;  // open, with the changes not yet saved
};

// Opens the file and stamps it. A request with neither stamp specs nor page labels, or with a
// font size or distance that cannot be written (stamp_lengths.hpp), is refused before the file
// is opened. `stamp_date` is the request's date (stamp_date.hpp).
HandlerResult<StampedPdf> stamp_pdf(const numerel::StampRequest& request,
                                    std::string_view stamp_date,
                                    quirepdf::cos::RandomGenerator& rng);

// Changes the open document as the request asks and returns the counts of the response. After
// an error the document holds part of the changes and must be dropped.
HandlerResult<numerel::StampResponse> stamp_document(const numerel::StampRequest& request,
                                                     quirepdf::cos::Document& document,
                                                     std::string_view stamp_date,
                                                     quirepdf::cos::RandomGenerator& rng);

}  // namespace numerengine::server
