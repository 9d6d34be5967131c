#pragma once
// The byte sources of streams.
#include <cstddef>
#include <memory>

namespace Cos {

class Reader {
 public:
  virtual ~Reader() = default;
  // Returns the number of bytes delivered, 0 at the end.
  virtual std::size_t Read(char* buffer, std::size_t maximum) = 0;
};

class ReaderFactory {
 public:
  virtual ~ReaderFactory() = default;
  virtual std::unique_ptr<Reader> CreateReader() = 0;
  // A copy for a cloned stream, or none when the bytes cannot be shared that way; only a
  // factory over a range of a file can.
  virtual std::unique_ptr<ReaderFactory> CopyForClone() const { return nullptr; }
};

}  // namespace Cos
