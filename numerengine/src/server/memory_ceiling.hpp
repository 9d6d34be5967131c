#pragma once
// How much memory one request may take.
#include <cstddef>

namespace numerengine::server {

// The heap that one request may take beyond what the engine held when it began: the objects it
// parses, the data it decodes and the stamp's own structures together. Parsed objects take up
// to forty times the text they come from, so it is this, not a limit on decoded bytes, that
// bounds the engine's memory; a valid document reaches it only through its size (a stamp takes
// about 1.9 KB a page, so some 500,000 small pages fit), and one that needs more is refused by
// name.
inline constexpr std::size_t kRequestMemoryCeiling = std::size_t{1} << 30;

}  // namespace numerengine::server
