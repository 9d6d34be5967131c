#pragma once
// The document information entries that a stamp writes: the modification date and the Bates
// range of the document.
#include "cos/document.hpp"
#include "cos/object.hpp"
#include "platform/error_chain.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

// /ModDate = `date`; /vkmt_bates_NumBegin and /vkmt_bates_NumEnd for the fields that are not
// empty, and then /vkmt_bates_PagesStamped = "1". Other entries are kept.
void set_info_entries(const numerel::StampRequest& request, quirepdf::cos::Dictionary& info,
                      const quirepdf::cos::Object& date);

// Writes the entries into the dictionary that the trailer's /Info names. A document without
// a usable one gets a new indirect dictionary, as /Info must be an indirect reference.
platform::Result<void> write_document_info(quirepdf::cos::Document& document,
                                           const numerel::StampRequest& request,
                                           const quirepdf::cos::Object& date);

}  // namespace numerengine::server
