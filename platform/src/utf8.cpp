/*
 * Decodes and encodes UTF-8 strictly, and converts between bytes and UTF-16. Invalid bytes can
 * make a round trip: bytes_to_utf16 turns each one into a lone low surrogate, and utf16_to_bytes
 * turns that surrogate back into the same byte, so any byte string survives the trip unchanged.
 * The lossy variants replace bad input with U+FFFD instead.
 */
#include "platform/utf8.hpp"

namespace platform {
namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

// at must be less than bytes.size(). The result is the code point, the number of bytes consumed
// and whether the sequence was well formed.
Utf8Step decode_utf8(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t need = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  char32_t value = 0;
  // Leads 0xC0 and 0xC1 are rejected, because they could only encode ASCII in two bytes.
  if (in(lead, 0xC2, 0xDF)) {
    need = 1;
    value = lead & 0x1Fu;
  } else if (in(lead, 0xE0, 0xEF)) {
    need = 2;
    value = lead & 0x0Fu;
    // The narrowed ranges for the second byte rule out overlong encodings after E0 and F0,
    // surrogates after ED, and values above U+10FFFF after F4.
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;  // no surrogates
  } else if (in(lead, 0xF0, 0xF4)) {
    need = 3;
    value = lead & 0x07u;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {kReplacementCharacter, 1, false};
  }

  for (std::size_t i = 1; i <= need; ++i) {
    // A sequence cut short by the end of the input consumes what is there: "\xE2\x82" at the very
    // end gives length 2.
    if (at + i >= bytes.size()) return {kReplacementCharacter, i, false};
    const unsigned char next = byte(i);
    const bool ok = i == 1 ? in(next, second_low, second_high) : in(next, 0x80, 0xBF);
    // The bad byte is not counted, so the next step reads it again as a possible lead.
    if (!ok) return {kReplacementCharacter, i, false};
    value = (value << 6) | (next & 0x3Fu);
  }
  return {value, need + 1, true};
}

void append_utf8(std::string& out, char32_t c) {
  const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

// An empty string is valid, because the loop never runs.
bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = decode_utf8(bytes, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

// Each invalid step becomes one U+FFFD, so a truncated three-byte sequence adds one replacement,
// not two or three.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = decode_utf8(bytes, at);
    if (step.valid)
      out.append(bytes.substr(at, step.length));
    else
      append_utf8(out, kReplacementCharacter);
    at += step.length;
  }
  return out;
}

std::u16string bytes_to_utf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = decode_utf8(bytes, at);
    if (!step.valid) {
      // Only the first byte is taken: the rest may start a valid sequence.
      out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
      ++at;
      continue;
    }
    // U+1F600: v is 0xF600, giving 0xD83D and then 0xDE00.
    if (step.code_point >= 0x10000) {
      const char32_t v = step.code_point - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(step.code_point));
    }
    at += step.length;
  }
  return out;
}

namespace {

std::string utf16_to_utf8(std::u16string_view text, bool lossless) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // Only a high surrogate followed by a low one forms a pair; any other surrogate is handled by
    // the branches below.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
      ++i;
    } else if (lossless && unit >= 0xDC80 && unit <= 0xDCFF) {
      out.push_back(static_cast<char>(unit - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, kReplacementCharacter);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace

std::string utf16_to_bytes(std::u16string_view text) { return utf16_to_utf8(text, true); }
std::string utf16_to_bytes_lossy(std::u16string_view text) { return utf16_to_utf8(text, false); }

}  // namespace platform
