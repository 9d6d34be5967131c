#pragma once
// A font index that names none of the twelve standard fonts the desktop offers.
#include <cstdint>
#include <exception>

namespace pdf {

class NoSuchBaseFontException : public std::exception {
 public:
  explicit NoSuchBaseFontException(std::int32_t index) : index_(index) {}
  const char* what() const noexcept override { return "No such base font."; }
  std::int32_t Index() const { return index_; }

 private:
  std::int32_t index_;
};

}  // namespace pdf
