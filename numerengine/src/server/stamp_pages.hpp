#pragma once
// Stamping the pages of one request: every leaf page of the page tree, in order, takes the
// next stamp spec while specs last.
#include <cstdint>

#include "cos/document.hpp"
#include "cos/object.hpp"
#include "cos/save.hpp"
#include "server/handler_result.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

struct PageCounts {
  std::uint32_t seen = 0;       // leaf pages visited
  std::uint32_t stamped = 0;    // pages that received a stamp
  std::uint32_t cut = 0;        // pages whose stamp is wider than the page
  std::uint32_t first_cut = 0;  // the first of them, counted from 1; 0 when there is none
};

// Draws the request's font resource name ("NMV" and ten random characters), checks the font
// (BadRequest when it is none of the standard fonts) and stamps the pages, referring to the
// stamp font object `font`. `date` is the request's PDF date string.
HandlerResult<PageCounts> stamp_pages(const numerel::StampRequest& request,
                                      quirepdf::cos::Document& document, quirepdf::cos::Id font,
                                      const quirepdf::cos::Object& date,
                                      quirepdf::cos::RandomGenerator& rng);

}  // namespace numerengine::server
