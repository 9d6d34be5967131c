#pragma once
// How much memory one request may take.
#include <cstddef>

namespace numerengine::server {

// The heap that one request may take beyond what the engine held when it began: the objects it
// parses, the data it decodes and the stamp's own structures together. Parsed objects take up
// to forty times the text they come from, so it is this, not a limit on decoded bytes, that
// bounds the engine's memory. A valid document reaches it through its pages: a stamp holds
// about 1.7 KB a page until the save, so 600,000 small pages fit and 700,000 are refused by
// name. A document that packs its pages tightly reaches it in a small file.
inline constexpr std::size_t kRequestMemoryCeiling = std::size_t{1} << 30;

}  // namespace numerengine::server
