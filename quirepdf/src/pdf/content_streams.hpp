#pragma once
// New content streams around a page's own content, so that the engine can wrap that content
// in a graphics state of its own and draw after it.
#include <string>
#include <string_view>
#include <unordered_map>

#include "cos/document.hpp"
#include "cos/object.hpp"
#include "pdf/content_balance.hpp"
#include "pdf/page_tree.hpp"
#include "pdf/shared_contents.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

// Content held in memory, with /FlateDecode unless it is small enough to go without a filter
// (the small-stream rule of cos/deflate.hpp).
platform::Result<cos::Stream> new_content_stream(std::string_view content);

// The front streams added during one run, by their bytes. Pages given the same front share its
// one object, as compaction makes them share it when saving anyway; the run spares making,
// storing and merging again an object per page.
using ReusedFronts = std::unordered_map<std::string, cos::Id>;

// Stores a new stream for each non-empty buffer and puts a reference to the front stream
// first and to the back stream last in the array; the front stream takes the lower number.
// With `fronts`, a front already stored in this run is referred to rather than stored again.
platform::Result<void> add_content_streams(cos::Document& document, std::string front,
                                           cos::Array& contents, std::string back,
                                           ReusedFronts* fronts = nullptr);

// Puts the front stream before the page's (the stack's last entry) content and the back
// stream after it. An array object that no other page uses (not in `shared`) gets the two
// streams where it is and the page stays as it was; a shared one is copied into the page with
// them, so no page shows another's additions. A direct array grows in the page, and a stream
// becomes the middle of a new array. A /Contents that is neither an array nor a stream is
// dropped. `fronts` as for add_content_streams. A stream that `read` holds is known to be one
// without loading it.
platform::Result<void> wrap_page_contents(cos::Document& document, std::string front,
                                          PageStack& stack, std::string back,
                                          SharedContents& shared, ReusedFronts* fronts = nullptr,
                                          const ContentBalanceCache* read = nullptr);

}  // namespace quirepdf::pdf
