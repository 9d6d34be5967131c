/*
 * Gives one fixed message for any bad font index.
 */
#include "fonts/no_such_base_font_exception.hpp"

namespace numdesk::pdf {

const char* NoSuchBaseFontException::what() const noexcept { return "No such base font."; }

}  // namespace numdesk::pdf
