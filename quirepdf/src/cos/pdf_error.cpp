/*
 * Turns PdfError and Id into text. text() gives sentences for users, and debug() gives struct-like
 * dumps for logs. Both visit the error's variant with one lambda per alternative.
 */
#include "cos/pdf_error.hpp"

#include <fmt/format.h>

#include "cos/id.hpp"
#include "platform/overloaded.hpp"

namespace quirepdf::cos {

// Each alternative maps to a fixed sentence. Only Unimplemented and TypeMismatch add their stored
// fields.
std::string PdfError::text() const {
  return std::visit(
      platform::Overloaded{
          [](const Encrypted&) { return std::string("The file is encrypted."); },
          [](const Unimplemented& u) {
            return fmt::format("{} is not implemented.  Please contact support.", u.feature);
          },
          [](const TypeMismatch& t) {
            return fmt::format("Type mismatch. Expected {}, found {}.", t.expected, t.found);
          },
          [](const BadNameTree&) { return std::string("Bad name tree."); },
      },
      value_);
}

// In fmt, "{{" and "}}" are literal braces. A mismatch of "u32" against "null" gives: TypeMismatch
// { expected: "u32", found: "null" }.
std::string PdfError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const Encrypted&) { return std::string("Encrypted"); },
                        [](const Unimplemented& u) {
                          return fmt::format("Unimplemented {{ feature: \"{}\" }}", u.feature);
                        },
                        [](const TypeMismatch& t) {
                          return fmt::format("TypeMismatch {{ expected: \"{}\", found: \"{}\" }}",
                                             t.expected, t.found);
                        },
                        [](const BadNameTree&) { return std::string("BadNameTree"); },
                    },
                    value_);
}

// Uses PDF reference syntax: index 12 with generation 0 gives "12 0 R".
std::string Id::text() const { return fmt::format("{} {} R", index, generation); }
std::string Id::debug() const {
  return fmt::format("Id {{ index: {}, generation: {} }}", index, generation);
}

}  // namespace quirepdf::cos
