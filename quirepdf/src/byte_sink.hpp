#pragma once
// Where the writer puts bytes. Every failure is an I/O error, returned at once.
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "cos/id.hpp"
#include "platform/io_error.hpp"

namespace quirepdf {

using WriteResult = std::expected<void, platform::IoError>;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual WriteResult write(std::string_view bytes) = 0;
  // "{number} {generation} R"; a sink that keeps objects with their references apart takes
  // them here.
  virtual WriteResult write_reference(cos::Id id);

  template <class... Args>
  WriteResult print(fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer buffer;
    fmt::format_to(std::back_inserter(buffer), format, std::forward<Args>(args)...);
    return write(std::string_view(buffer.data(), buffer.size()));
  }
};

// Collects the bytes in a string.
class StringSink final : public ByteSink {
 public:
  WriteResult write(std::string_view bytes) override {
    bytes_.append(bytes);
    return {};
  }
  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }
  // Empties the sink and keeps its memory for the next use.
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

}  // namespace quirepdf
