#pragma once
// Thrown for a font index outside the twelve standard fonts.
#include <cstdint>
#include <exception>

namespace numdesk::pdf {

class NoSuchBaseFontException : public std::exception {
 public:
  explicit NoSuchBaseFontException(std::int32_t index) : index_(index) {}

  std::int32_t Index() const { return index_; }
  const char* what() const noexcept override;

 private:
  std::int32_t index_;
};

}  // namespace numdesk::pdf
