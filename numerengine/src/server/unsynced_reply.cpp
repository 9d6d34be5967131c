/*
 * Rewrites a serialized reply after its update's data sync failed. The reply is parsed back, its
 * error is replaced by one made from the sync failure with the same kind and a fuller message, and
 * the response is serialized again.
 */
#include "server/unsynced_reply.hpp"

#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "server/error_translation.hpp"
#include "server/numerel.pb.h"
#include "server/wire.hpp"

namespace numerengine::server {

std::string unsynced_reply(std::string_view reply, const platform::IoError& failure) {
  // A reply that fails to parse is not reported. The error is still set and the result serialized.
  numerel::ResponseWrapper response;
  // The engine's own bytes: only the request's id is kept from them.
  (void)numerlib::server::merge_from(
      response, std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
  *response.mutable_error() =
      numerlib::server::from_io_error(
          platform::IoError(failure.kind(),
                            fmt::format("the update was written to the document, but could not be "
                                        "put on the disk (fdatasync: {}); nothing is saved for "
                                        "sure: the document's next opening keeps the update only "
                                        "if it is whole",
                                        failure.text())))
          .message();
  std::string bytes;
  // Reserving the computed size lets the serialization fill the string without regrowing it.
  bytes.reserve(numerlib::server::compute_size(response));
  numerlib::server::write_to(response, bytes);
  return bytes;
}

}  // namespace numerengine::server
