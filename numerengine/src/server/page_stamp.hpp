#pragma once
// One stamp on one page: the text drawn after the page's own content, in a graphics state of
// its own, and (with dodging) the content shrunk clear of the stamp first.
#include "cos/document.hpp"
#include "cos/name.hpp"
#include "cos/object.hpp"
#include "pdf/base_font.hpp"
#include "pdf/content_balance.hpp"
#include "pdf/content_streams.hpp"
#include "pdf/page_tree.hpp"
#include "pdf/shared_contents.hpp"
#include "platform/error_chain.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

// What every page of one request shares.
struct StampStyle {
  const quirepdf::cos::Name& resource;  // the font's resource name on every page
  const quirepdf::pdf::BaseFontMetrics& metrics;
  quirepdf::cos::Id font;                          // the stamp font object
  const quirepdf::cos::Object& date;               // the PDF date string of the request
  quirepdf::pdf::SharedContents& shared_contents;  // /Contents objects of several pages
  quirepdf::pdf::ReusedFronts& fronts;             // the front streams stored so far
  quirepdf::pdf::ContentBalanceCache& balances;    // the content streams read so far
};

// Whether the stamp fits across the page. One wider than the page is drawn all the same; the
// page shows only part of it.
enum class StampFit { Fits, WiderThanPage };

// Stamps the page (the stack's last entry) with `spec`.
platform::Result<StampFit> stamp_page(quirepdf::cos::Document& document,
                                      quirepdf::pdf::PageStack& stack,
                                      const numerel::StampSpec& spec, const StampStyle& style);

}  // namespace numerengine::server
