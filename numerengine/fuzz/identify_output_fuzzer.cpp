// Reads arbitrary text as identify's output. Whatever it accepts has one page per line, with
// a rotation of 0 to 3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "magick/identify.hpp"
#include "platform/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::log::set_max_level(platform::log::Level::Off);
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  auto pages = numerengine::magick::parse_identify_output(output);
  if (!pages) return 0;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < output.size(); ++lines) {
    const std::size_t end = output.find('\n', at);
    at = end == std::string_view::npos ? output.size() : end + 1;
  }
  if (pages->size() != lines) std::abort();
  for (const auto& page : *pages)
    if (page.rotation > 3) std::abort();
  return 0;
}
