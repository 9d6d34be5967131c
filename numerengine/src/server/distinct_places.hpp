#pragma once
// How many objects a file can really hold as distinct objects: the in-use entries of its
// cross-reference sections, counted by where they lead (an offset, or a slot of an object
// stream) rather than by number, since many numbers may lead to one place.
#include <cstdint>

#include "cos/xref_section.hpp"

namespace numerengine::server {

// The distinct places that the sections' in-use entries lead to, counted up to `enough`. Its
// memory is bounded (a few tens of MiB) whatever the sections list; sections listing more
// than that are counted in several passes.
std::uint64_t distinct_places(const quirepdf::cos::XrefSections& sections, std::uint64_t enough);

}  // namespace numerengine::server
