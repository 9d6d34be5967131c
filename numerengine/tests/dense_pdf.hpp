#pragma once
// Valid PDF files that hold many pages in few bytes, packed as a careful writer can pack them:
// the objects in object streams of fixed-width records, the cross-reference data in a stream
// of fixed-width rows, each compressed after the PNG Up predictor, so that rows which differ
// from the row above by the same step compress to almost nothing. A million pages take less
// than half a megabyte.
#include <cstdint>
#include <string>

namespace numerengine::testing {

struct DensePdf {
  std::string bytes;
  // The objects that its cross-reference stream lists as in use.
  std::uint32_t objects = 0;
};

// A PDF of `pages` pages under a two-level page tree (up to 1000 pages a node), whose root
// states `stated_count` as its /Count.
DensePdf dense_pdf(std::uint32_t pages, std::uint64_t stated_count);

// A PDF of one page whose root states `listed` pages and whose cross-reference stream lists
// `listed` more objects, every one at the page's offset: many numbers, few objects.
std::string one_place_pdf(std::uint32_t listed);

// `data` compressed with zlib at its best.
std::string deflated(const std::string& data);

}  // namespace numerengine::testing
