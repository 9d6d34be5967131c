/*
 * Keeps every id followed so far and refuses any repeat, or any link beyond kMaxLinks, with an
 * InvalidData error.
 */
#include "cos/reference_chain.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/io_error.hpp"

namespace quirepdf::cos {

platform::Result<void> ReferenceChain::follow(Id id) {
  using platform::IoError;
  using platform::IoErrorKind;
  if (std::ranges::find(links_, id) != links_.end())
    return platform::fail(IoError(IoErrorKind::InvalidData,
                                  fmt::format("reference chain loops back to {}", id.text())));
  // Tested after the repeat check: with 64 links stored, a 65th fails even when it is new.
  if (links_.size() == kMaxLinks)
    return platform::fail(
        IoError(IoErrorKind::InvalidData,
                fmt::format("reference chain longer than {} links at {}", kMaxLinks, id.text())));
  links_.push_back(id);
  return {};
}

}  // namespace quirepdf::cos
