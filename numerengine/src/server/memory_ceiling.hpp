#pragma once
// How much memory one request may take.
#include <cstddef>

namespace numerengine::server {

// The heap that one request may take beyond what the engine held between requests: its own
// message (a stamp sends some 100 bytes of specs a page), the objects it parses, the data it
// decodes and the stamp's own structures together, each block with the allocator's header.
// Parsed objects take up to forty times the text they come from, so it is this, not a limit on
// decoded bytes, that bounds the engine's memory. A valid document nears it through its pages:
// the stamp of a million small pages peaks at some 710 MB and holds 540 MB until its save, and
// one of two million pages packed tightly (a 0.8 MB file) is refused by name.
inline constexpr std::size_t kRequestMemoryCeiling = std::size_t{1} << 30;

}  // namespace numerengine::server
