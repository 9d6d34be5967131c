#pragma once
// Dodging: the page's own content is shrunk and moved clear of the band that the stamp
// occupies, keeping its proportions, centred across the page and pushed against the band.
#include <string>

#include "cos/document.hpp"
#include "pdf/matrix.hpp"
#include "pdf/page_tree.hpp"
#include "pdf/rectangle.hpp"
#include "platform/error_chain.hpp"

namespace numerengine::server {

// The dodge matrix M for a page whose displayed view is `rotation` (turning it upright and
// moving its box to the origin) and whose box is `box`: the content is scaled about the
// view's origin to fit the view minus a band of height `band` along the top or bottom edge,
// then moved into that free area. M = rotation × scale × translation × rotation⁻¹, so it acts
// on the page's own coordinates. Fails with the zero-determinant error for a degenerate
// rotation.
platform::Result<quirepdf::pdf::Matrix> dodge_matrix(const quirepdf::pdf::Matrix& rotation,
                                                     const quirepdf::pdf::Rectangle& box, bool top,
                                                     double band);

// Computes M for the page (the stack's last entry) and appends to the front stream the
// operators that put the page's content under M, clipped to the page box:
// "M cm\nx y w h re W n\n". Returns M.
platform::Result<quirepdf::pdf::Matrix> dodge_transform(quirepdf::cos::Document& document,
                                                        const quirepdf::pdf::PageStack& stack,
                                                        bool top, double band, std::string& front);

}  // namespace numerengine::server
