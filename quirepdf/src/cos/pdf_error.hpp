#pragma once
// The PDF library's own errors. Their texts appear in log lines and in messages to the desktop.
#include <string>
#include <string_view>
#include <variant>

namespace quirepdf::cos {

class PdfError {
 public:
  struct Encrypted {};
  struct Unimplemented {
    std::string feature;
  };
  struct TypeMismatch {
    std::string_view expected;
    std::string_view found;
  };
  struct BadNameTree {};
  using Variant = std::variant<Encrypted, Unimplemented, TypeMismatch, BadNameTree>;

  PdfError(Variant value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  static PdfError encrypted() { return {Encrypted{}}; }
  static PdfError unimplemented(std::string feature) { return {Unimplemented{std::move(feature)}}; }
  static PdfError type_mismatch(std::string_view expected, std::string_view found) {
    return {TypeMismatch{expected, found}};
  }
  static PdfError bad_name_tree() { return {BadNameTree{}}; }

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  std::string text() const;
  std::string debug() const;

 private:
  Variant value_;
};

// Raised when a matrix without an inverse is inverted.
struct ZeroDeterminant {
  std::string text() const {
    return "Tried to calculate the inverse of a matrix with a zero determinant.";
  }
  std::string debug() const { return "ZeroDeterminant"; }
};

}  // namespace quirepdf::cos
