#include "cos/deflate.hpp"

#include <zlib.h>

#include <limits>

namespace quirepdf::cos {

std::expected<std::string, platform::IoError> deflate_bytes(std::string_view data) {
  if (data.size() > std::numeric_limits<uLong>::max() / 2)
    return std::unexpected(platform::IoError(platform::IoErrorKind::OutOfMemory));
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                               reinterpret_cast<const Bytef*>(data.data()),
                               static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
  if (status != Z_OK)
    return std::unexpected(platform::IoError(platform::IoErrorKind::Other, "deflate failed"));
  out.resize(size);
  return out;
}

}  // namespace quirepdf::cos
