// The stamp settings made from the run page's choices. Numbering, the stamp request and the
// label sheet's objects each have a file of their own beside this one.
#include "stamp/stamp_settings.hpp"

#include "fonts/base_font_metrics.hpp"
#include "stamp/location_bits.hpp"

namespace numdesk {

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

}  // namespace numdesk
