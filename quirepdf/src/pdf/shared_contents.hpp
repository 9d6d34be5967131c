#pragma once
// The /Contents objects that more than one page uses: adding to such an object where it is
// would show one page's additions on the others.
#include <optional>
#include <unordered_set>

#include "cos/document.hpp"
#include "cos/id.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

using ContentsIds = std::unordered_set<cos::Id>;

// The objects that the /Contents of two or more pages refer to. Only reads the page tree, and
// fails where a walk of it fails.
platform::Result<ContentsIds> shared_contents(cos::Document& document);

// Answers whether a /Contents object is shared, walking the page tree on the first question
// only: a document whose pages hold no /Contents array object never pays for the walk, so the
// cost of a stamp keeps following the pages stamped. The walk may run in the middle of another
// one, before any page that uses the object has been changed.
class SharedContents {
 public:
  platform::Result<bool> contains(cos::Document& document, cos::Id id);

 private:
  std::optional<ContentsIds> shared_;
};

}  // namespace quirepdf::pdf
