#pragma once
// The walk over the page tree: every page is handed to a visit action together with its
// ancestors, and every node entered is written back to the document afterwards.
#include <cstddef>
#include <functional>
#include <vector>

#include "cos/document.hpp"
#include "cos/mutate_options.hpp"
#include "cos/object.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

// The page-tree nodes from the root (first) to the node being visited (last), each a copy of
// the node's dictionary. A visit action changes the page by changing the last entry.
using PageStack = std::vector<cos::Dictionary>;

using PageVisit = std::function<platform::Result<void>(cos::Document&, PageStack&)>;

// Real page trees are a handful of levels deep; anything near this is a damaged file.
inline constexpr std::size_t kMaxPageTreeDepth = 256;

// Walks the whole tree: Document::mutate_trailer along [Root] with walk_pages_from_root as the
// action, so the catalog is stored back as any mutation stores a value.
platform::Result<void> walk_pages(cos::Document& document, cos::MutateOptions options,
                                  const PageVisit& visit);

// The action on the catalog: walks the tree under its /Pages entry.
platform::Result<void> walk_pages_from_root(cos::Document& document, cos::Object& catalog,
                                            cos::MutateOptions options, const PageVisit& visit);

// Walks the subtree of one node, given as the entry that refers to it (null when the entry
// is missing). A node with a /Kids array is an inner node, any other node is a page. After a
// failure the failing node and its ancestors are not written back. A node met again (a cycle,
// or a subtree that appears twice) and a tree deeper than kMaxPageTreeDepth are refused.
platform::Result<void> walk_page_node(cos::Document& document, const cos::Object* node,
                                      PageStack& stack, cos::MutateOptions options,
                                      const PageVisit& visit);

}  // namespace quirepdf::pdf
