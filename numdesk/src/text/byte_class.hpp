#pragma once
// Character classes of the C locale on single bytes, as pattern texts use them. Bytes from 0x80
// up are ordinary text in every class: they never reach <cctype>, where a negative char is
// undefined behaviour and the answer would depend on the locale.
namespace numdesk {

constexpr bool IsBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
         byte == '\r';
}

constexpr bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

constexpr bool IsLineBreak(char byte) { return byte == '\r' || byte == '\n'; }

// The printable ASCII characters that are neither letters, digits nor space.
constexpr bool IsPunctuation(char byte) {
  const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  return byte > ' ' && byte < '\x7F' && !letter && !IsDigit(byte);
}

}  // namespace numdesk
