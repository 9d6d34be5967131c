#pragma once
// The /Contents objects that more than one page uses: adding to such an object where it is
// would show one page's additions on the others.
#include <unordered_set>

#include "cos/document.hpp"
#include "cos/id.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

using SharedContents = std::unordered_set<cos::Id>;

// The objects that the /Contents of two or more pages refer to. Only reads the page tree, and
// fails where a walk of it fails.
platform::Result<SharedContents> shared_contents(cos::Document& document);

}  // namespace quirepdf::pdf
