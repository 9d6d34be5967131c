#pragma once
// One engine reply as its bytes arrive: a 4-byte length, refused as soon as it is in when over
// kMaxReplyLength, then that many bytes of one response. The pool's blocking read and the
// pipeline's reads as replies come both go through it, so that a reply is judged one way.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "pool/pool_exceptions.hpp"
#include "protocol/numerel.pb.h"

namespace numdesk {

class ReplyReader {
 public:
  // Bytes that the reply lacks before Take can judge it: the rest of its length, then the rest
  // of its body. Only while Take gives nothing.
  std::size_t Missing() const;
  // Appends bytes from the engine's pipe; any past the reply's end begin the next reply.
  void Append(std::string_view bytes) { inbox_.append(bytes); }
  // The reply once it is whole, after which the reader goes on with the bytes past it; nothing
  // while bytes are missing. A length over the limit, or a body that is not a response, is an
  // error.
  std::expected<std::optional<numerel::ResponseWrapper>, IoException> Take();
  // Forgets what has arrived, for a new request's reply.
  void Clear() { inbox_.clear(); }

 private:
  std::string inbox_;
};

// The failure of a pipe that the engine closed before its reply was whole.
IoException ReplyCutShort();

}  // namespace numdesk
