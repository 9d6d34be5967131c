/*
 * Gives the bare strerror text or the error's own text, with the first ASCII letter capitalised
 * and trailing periods cut, so "bad data." becomes "Bad data".
 */
#include "platform/io_error_user_text.hpp"

#include <cstring>

namespace platform {

std::string user_text(const IoError& error) {
  std::string text;
  if (const std::optional<int> code = error.os_code())
    text = std::strerror(*code);
  else
    text = error.text();
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
    text.front() = static_cast<char>(text.front() - 'a' + 'A');
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace platform
