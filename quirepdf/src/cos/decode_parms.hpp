#pragma once
// The parameters of one stream filter (/DecodeParms).
#include <cstdint>
#include <string>

#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

struct DecodeParms {
  std::uint32_t predictor = 1;
  std::uint32_t bits_per_component = 8;
  std::uint32_t colors = 1;
  std::uint32_t columns = 1;
  bool early_change = true;

  // Reads /Predictor, /BitsPerComponent, /Columns, /EarlyChange and /Colors; an entry that is
  // missing or not a number keeps its default. Never fails.
  static DecodeParms from_dictionary(ObjectResolver& resolver, const Dictionary& dictionary);
  // A dictionary, a reference to one, or null (the defaults); anything else is logged and
  // fails with InvalidInput.
  static platform::Result<DecodeParms> from_object(ObjectResolver& resolver, const Object& object);

  // "DecodeParms { predictor: 12, bits_per_component: 8, colors: 1, columns: 5,
  // early_change: true }"
  std::string debug() const;

  friend bool operator==(const DecodeParms&, const DecodeParms&) = default;
};

}  // namespace quirepdf::cos
