/*
 * Stamps leaf pages in walk order, one spec per page. All pages share one style: the resource
 * name, font metrics, font id, date and caches. The counts that go into the response are tallied
 * along the way.
 */
#include "server/stamp_pages.hpp"

#include <limits>

#include "pdf/base_font.hpp"
#include "pdf/page_tree.hpp"
#include "server/error_translation.hpp"
#include "server/page_stamp.hpp"

namespace numerengine::server {

namespace cos = quirepdf::cos;
namespace pdf = quirepdf::pdf;

HandlerResult<PageCounts> stamp_pages(const numerel::StampRequest& request, cos::Document& document,
                                      cos::Id font, const cos::Object& date,
                                      cos::RandomGenerator& rng) {
  // Drawn once, so that every stamped page refers to the font under the same name.
  const cos::Name resource("NMV" + cos::random_string(rng, 10));
  auto metrics = pdf::lookup_base_font(request.font());
  if (!metrics)
    return std::unexpected(numerlib::server::Error::bad_request(metrics.error().text()));
  pdf::SharedContents shared;
  pdf::ReusedFronts fronts;
  pdf::ContentBalanceCache balances;
  const StampStyle style{resource, metrics->get(), font, date, shared, fronts, balances};

  PageCounts counts;
  int next_spec = 0;
  auto walked =
      pdf::walk_pages(document, {.create = true, .keep_first = true, .make_indirect = true},
                      [&](cos::Document& d, pdf::PageStack& stack) -> platform::Result<void> {
                        // Saturates at the uint32 maximum instead of wrapping back to zero.
                        if (counts.seen < std::numeric_limits<std::uint32_t>::max()) ++counts.seen;
                        // Pages after the last spec are still walked and counted, but they are
                        // left unstamped.
                        if (next_spec >= request.stamp_specs_size()) return {};
                        ++counts.stamped;
                        auto fit = stamp_page(d, stack, request.stamp_specs(next_spec++), style);
                        if (!fit) return platform::fail(std::move(fit.error()));
                        // counts.cut++ == 0 holds only for the first cut page, so first_cut gets
                        // its 1-based number: with cuts on pages 3 and 5, cut is 2 and first_cut
                        // is 3.
                        if (*fit == StampFit::WiderThanPage && counts.cut++ == 0)
                          counts.first_cut = counts.seen;
                        return {};
                      });
  if (!walked)
    return std::unexpected(numerlib::server::from_error_chain(std::move(walked.error())));
  return counts;
}

}  // namespace numerengine::server
