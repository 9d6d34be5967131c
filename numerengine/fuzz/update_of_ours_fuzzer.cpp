// Reads arbitrary bytes as a PDF file holding an end-of-revision marker. An update that passes
// as ours lies wholly behind the marker, and the file ends as a save ends it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cos/read_write_seek.hpp"
#include "platform/log.hpp"
#include "reverse_find.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/update_of_ours.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::log::set_max_level(platform::log::Level::Off);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  quirepdf::cos::MemoryReadWriteSeek file(bytes);
  auto marker = quirepdf::reverse_find(file, numerengine::server::kEndOfRevisionMarker);
  if (!marker || !*marker) return 0;
  auto ours = numerengine::server::is_one_update_of_ours(file, **marker, "fuzz.pdf");
  if (!ours) std::abort();  // memory never fails to read
  if (!*ours) return 0;
  if (!bytes.ends_with("%%EOF\n")) std::abort();
  const std::size_t last = bytes.rfind("startxref");
  if (last == std::string::npos ||
      last < **marker + numerengine::server::kEndOfRevisionMarker.size())
    std::abort();
  return 0;
}
