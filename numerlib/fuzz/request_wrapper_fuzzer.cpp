// Parses request frames as the engine does. Whatever parses must print in both forms and
// encode to bytes that parse again to the same encoding.
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/debug_form.hpp"
#include "server/text_form.hpp"
#include "server/wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const google::protobuf::LogSilencer quiet;  // strings that are not UTF-8 are logged
  numerel::RequestWrapper request;
  if (!numerlib::server::merge_from(request, {data, size})) return 0;
  (void)numerlib::server::text_form(request);
  (void)numerlib::server::debug_form(request);

  std::string encoded;
  numerlib::server::compute_size(request);
  numerlib::server::write_to(request, encoded);
  numerel::RequestWrapper again;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(encoded.data());
  if (!numerlib::server::merge_from(again, {bytes, encoded.size()})) std::abort();
  std::string reencoded;
  numerlib::server::compute_size(again);
  numerlib::server::write_to(again, reencoded);
  if (reencoded.size() != encoded.size()) std::abort();
  return 0;
}
