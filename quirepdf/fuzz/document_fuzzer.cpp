// Opens a document from arbitrary bytes and loads every object that its cross-reference
// sections list, with the raw data of every stream. Besides not crashing, hanging or running out
// of memory, a second request for an object must give what the first gave (the cache hands out
// what loading made).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cos/document.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace {

using namespace quirepdf;

// A section may claim up to 2^32 numbers; these bound the work of one input.
constexpr std::uint64_t kMaxLookups = 1 << 16;
constexpr std::uint64_t kMaxLoads = 512;

std::string outcome(platform::Result<cos::Object>& object) {
  return object ? display_rendered(*object) : "error: " + object.error().text();
}

void load(cos::Document& document, cos::Id id) {
  auto first = document.get_object(id);
  auto again = document.get_object(id);
  // A failed load caches nothing, so the second attempt may fail differently (an object
  // stream whose /Length object was cached meanwhile); only two successes must agree.
  if (first && again && outcome(first) != outcome(again)) std::abort();
  if (first && first->as_stream() != nullptr) (void)document.load_stream_into_memory(*first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::log::set_max_level(platform::log::Level::Off);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto document =
      cos::Document::load(std::make_unique<cos::MemoryReadWriteSeek>(std::move(bytes)), "fuzz.pdf");
  if (!document) return 0;

  std::uint64_t lookups = 0;
  std::uint64_t loads = 0;
  for (const auto& section : document->xref_sections()) {
    const std::uint64_t highest = section->max_object_number();
    for (std::uint64_t number = 0; number <= highest; ++number) {
      if (++lookups > kMaxLookups || loads >= kMaxLoads) return 0;
      const cos::XrefEntry entry = section->lookup_raw(static_cast<std::uint32_t>(number));
      cos::Id id{static_cast<std::uint32_t>(number), 0};
      if (const auto* offset = entry.offset()) {
        id.generation = offset->generation;
      } else if (entry.compressed() == nullptr) {
        continue;
      }
      ++loads;
      load(*document, id);
    }
  }
  return 0;
}
