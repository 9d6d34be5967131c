#pragma once
// The page labels of a stamped document: one label per page as the request gives them, shown
// by viewers in place of the page numbers. The labels they replace are kept in the document's
// record, from which undo restores them.
#include <cstdint>

#include "cos/document.hpp"
#include "cos/object.hpp"
#include "platform/error_chain.hpp"
#include "server/numerel.pb.h"

namespace numerengine::server {

// Records the catalog's /PageLabels as it is now in /PieceInfo /Numerel /PageLabels. References
// to the page-labels dictionary and to its /Nums are resolved into the copy: those objects are
// about to change, and the record must keep the old labels. A catalog without /PageLabels
// records nothing.
platform::Result<void> save_old_page_labels(quirepdf::cos::Document& document,
                                            quirepdf::cos::Object& catalog);

// The /Nums array: 0 <</P (first label)>> 1 <</P (second label)>> ..., one entry per label
// while pages remain; returns the number of entries.
std::uint32_t build_page_label_nums(const numerel::StampRequest& request, std::uint32_t page_count,
                                    quirepdf::cos::Array& nums);

// Keeps the old labels, then gives the catalog's page-labels dictionary (a new indirect one
// when there is none) the new /Nums. Its /Kids go, as a number tree's root holds either /Nums
// or /Kids; the record keeps them. Returns the number of labels written.
platform::Result<std::uint32_t> set_page_labels(quirepdf::cos::Document& document,
                                                const numerel::StampRequest& request,
                                                std::uint32_t page_count);

}  // namespace numerengine::server
