#pragma once
// The resources that a stamped page needs: the stamp font under the request's resource name
// and, after a dodge, pattern matrices that follow the moved content.
#include "cos/document.hpp"
#include "cos/name.hpp"
#include "pdf/matrix.hpp"
#include "pdf/page_tree.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::server {

// Sets /Font /<resource> of the page's resources to the font. Resources the page inherits are
// first referred to from the page itself; a page without any gets a direct dictionary. The
// font entry is harmless to other pages that share the resources, so they are changed in place.
//
// After a dodge by `dodge`, patterns must move with the content, as a pattern's matrix maps to
// the page's default space whatever the content's transformation. A page whose resources have
// patterns therefore gets resources of its own, with copies of its patterns whose /Matrix is
// composed with the dodge: other pages sharing those patterns, dodged differently or not at
// all, keep theirs.
platform::Result<void> add_stamp_resources(quirepdf::cos::Document& document,
                                           quirepdf::pdf::PageStack& stack,
                                           const quirepdf::cos::Name& resource,
                                           quirepdf::cos::Id font,
                                           const quirepdf::pdf::Matrix* dodge);

}  // namespace numerengine::server
