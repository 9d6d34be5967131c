#pragma once
// Reads a fixed number of numbers from an array value, as matrices and rectangles are stored.
#include <cstddef>
#include <string_view>
#include <vector>

#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

// How one geometric type is read and reported.
struct NumberArrayShape {
  std::size_t count;
  std::string_view type;              // the TypeMismatch's expected text
  std::string_view null_trace;        // logged at trace level for a null value
  std::string_view kind_warning;      // logged at warn level before the kind name
  bool wrong_length_is_invalid_data;  // else a TypeMismatch that found "array"
};

// The array's numbers, following references (also to the array itself, with a guard against
// chains that loop).
platform::Result<std::vector<double>> read_number_array(const cos::Object& value,
                                                        cos::ObjectResolver& resolver,
                                                        const NumberArrayShape& shape);

}  // namespace quirepdf::pdf
