/*
 * Finds the /Contents objects referred to by more than one page with one read-only walk of the
 * page tree, and caches that set in SharedContents on first use.
 */
#include "pdf/shared_contents.hpp"

#include <optional>

#include "pdf/page_tree.hpp"

namespace quirepdf::pdf {

platform::Result<ContentsIds> shared_contents(cos::Document& document) {
  ContentsIds seen;
  ContentsIds shared;
  // Without options the walk changes nothing: every node goes back as it was loaded.
  auto walked =
      walk_pages(document, {}, [&](cos::Document&, PageStack& stack) -> platform::Result<void> {
        const cos::Object* contents = stack.back().get("Contents");
        const auto id = contents != nullptr ? contents->as_ref() : std::nullopt;
        // A direct /Contents value has no id and is skipped; a second insert of one id marks it
        // shared.
        if (id && !seen.insert(*id).second) shared.insert(*id);
        return {};
      });
  if (!walked) return platform::fail(std::move(walked.error()));
  return shared;
}

platform::Result<bool> SharedContents::contains(cos::Document& document, cos::Id id) {
  // A failed walk leaves the cache empty, so the next question walks again.
  if (!shared_) {
    auto found = shared_contents(document);
    if (!found) return std::unexpected(std::move(found.error()));
    shared_ = std::move(*found);
  }
  return shared_->contains(id);
}

}  // namespace quirepdf::pdf
