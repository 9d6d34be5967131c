#pragma once
// A request as an engine reads it: its frame, the length and then the message, made once and
// shared by every write of it. A request sent again, to another engine, leaves as the same
// bytes without a second copy of them; a long one lies in blocks of mapped memory, given back
// as soon as its last holder lets go.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/byte_blocks.hpp"
#include "protocol/numerel.pb.h"

namespace numdesk {

class FramedRequest {
 public:
  // The message serialized whole, as every short request is sent. Throws std::length_error
  // when it cannot be serialized or does not fit in a frame.
  FramedRequest(const numerel::RequestWrapper& request);  // NOLINT: any message may be sent
  // A message written in pieces: `head`, the blocks in order, then `tail`. Throws
  // std::length_error when they do not fit in a frame.
  FramedRequest(std::string_view head, std::vector<ByteBlocks> blocks, std::string_view tail);

  // The frame's bytes, to be written one piece after another; they live as long as the request.
  std::vector<std::string_view> Parts() const;
  // The frame's length, its 4-byte header included.
  std::uint64_t size() const;
  // The message read back, for a look at what was sent; throws std::runtime_error when the
  // bytes do not parse.
  numerel::RequestWrapper Decode() const;

 private:
  struct Pieces {
    std::string head;  // the frame's header first
    std::vector<ByteBlocks> blocks;
    std::string tail;
  };

  std::shared_ptr<const Pieces> pieces_;
};

}  // namespace numdesk
