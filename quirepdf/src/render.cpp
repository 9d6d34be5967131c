/*
 * Writes COS objects to a ByteSink in PDF syntax: render dispatches on an object's kind, arrays
 * and dictionaries recurse with depth one higher, and references go through
 * ByteSink::write_reference. At depth zero the entries of an array or dictionary are separated by
 * line feeds, while nested ones are written compactly, with blanks only where tokens would
 * otherwise merge. Every write is checked and the first failure is returned at once. The display_
 * functions render into a StringSink and turn its bytes into text for logs and error messages.
 */
#include "render.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "cos/byte_text.hpp"
#include "cos/number_text.hpp"

namespace quirepdf {
namespace {

using cos::Object;
using Kind = Object::Kind;

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes that a name carries as #xx.
bool needs_name_escape(unsigned char c) {
  // Controls, the space, every byte from 0x7F up, the delimiters and '#' itself are escaped, so "A
  // B" is written as /A#20B.
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '#':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}': return true;
    default: return false;
  }
}

// Names start with '/' but end on a regular character, so a blank is needed only before another
// regular token: /A 1, but 1/A and /A/B.
bool begins_with_delimiter(Kind kind) {
  return kind == Kind::Name || kind == Kind::HexString || kind == Kind::ParensString ||
         kind == Kind::Array || kind == Kind::Dictionary;
}

bool ends_with_delimiter(Kind kind) {
  return kind == Kind::HexString || kind == Kind::ParensString || kind == Kind::Array ||
         kind == Kind::Dictionary;
}

// Returns the failed result unchanged, stopping the writer at the first failing write; the
// do-while lets it stand as one statement after an if.
#define TRY_WRITE(expression)                                  \
  do {                                                         \
    if (auto written = (expression); !written) return written; \
  } while (false)

WriteResult render_stream(const cos::Stream& stream, ByteSink& sink) {
  TRY_WRITE(render_dictionary(stream.dictionary, sink, 0));
  const auto* data = stream.source.as_in_memory();
  // Only in-memory data can be written; a stream whose data is in the file fails after its
  // dictionary has already been written.
  if (data == nullptr)
    return std::unexpected(
        platform::IoError(platform::IoErrorKind::InvalidData, "cannot render file streams"));
  TRY_WRITE(sink.write("\nstream\n"));
  TRY_WRITE(sink.write(data->bytes));
  return sink.write("\nendstream");
}

}  // namespace

WriteResult render_name(const cos::Name& name, ByteSink& sink) {
  TRY_WRITE(sink.write("/"));
  const std::string_view bytes = name.as_bytes();
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!needs_name_escape(c)) continue;
    // Plain bytes between escapes go out as one write, not byte by byte.
    TRY_WRITE(sink.write(bytes.substr(plain_start, i - plain_start)));
    const char escaped[3] = {'#', kHexDigits[c >> 4], kHexDigits[c & 15]};
    TRY_WRITE(sink.write(std::string_view(escaped, 3)));
    plain_start = i + 1;
  }
  return sink.write(bytes.substr(plain_start));
}

WriteResult render_literal_string(std::string_view bytes, ByteSink& sink) {
  TRY_WRITE(sink.write("("));
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char escape = 0;
    // Only these bytes are escaped, parentheses even when balanced; every other byte, non-ASCII
    // included, is written as it is: "a(b" becomes (a\(b).
    switch (bytes[i]) {
      case '\b': escape = 'b'; break;
      case '\t': escape = 't'; break;
      case '\n': escape = 'n'; break;
      case '\f': escape = 'f'; break;
      case '\r': escape = 'r'; break;
      case '(':
      case ')':
      case '\\': escape = bytes[i]; break;
      default: continue;
    }
    TRY_WRITE(sink.write(bytes.substr(plain_start, i - plain_start)));
    const char escaped[2] = {'\\', escape};
    TRY_WRITE(sink.write(std::string_view(escaped, 2)));
    plain_start = i + 1;
  }
  TRY_WRITE(sink.write(bytes.substr(plain_start)));
  return sink.write(")");
}

WriteResult render_hex_string(std::string_view bytes, ByteSink& sink) {
  TRY_WRITE(sink.write("<"));
  // Hex digits are buffered 512 at a time, an even count, so a byte's two digits are never split
  // across writes.
  std::array<char, 512> chunk{};
  std::size_t used = 0;
  for (unsigned char c : bytes) {
    chunk[used++] = kHexDigits[c >> 4];
    chunk[used++] = kHexDigits[c & 15];
    if (used == chunk.size()) {
      TRY_WRITE(sink.write(std::string_view(chunk.data(), used)));
      used = 0;
    }
  }
  TRY_WRITE(sink.write(std::string_view(chunk.data(), used)));
  return sink.write(">");
}

WriteResult render_array(const cos::Array& array, ByteSink& sink, unsigned depth) {
  TRY_WRITE(sink.write("["));
  const Object* previous = nullptr;
  for (const Object& element : array) {
    if (previous != nullptr) {
      // At the top level elements go on separate lines; inside, a blank is written only where
      // neither neighbour supplies a delimiter, as in [1 2/A(x)].
      if (depth == 0) {
        TRY_WRITE(sink.write("\n"));
      } else if (!ends_with_delimiter(previous->kind()) && !begins_with_delimiter(element.kind())) {
        TRY_WRITE(sink.write(" "));
      }
    }
    TRY_WRITE(render(element, sink, depth + 1));
    previous = &element;
  }
  return sink.write("]");
}

WriteResult render_dictionary(const cos::Dictionary& dictionary, ByteSink& sink, unsigned depth) {
  TRY_WRITE(sink.write("<<"));
  bool first = true;
  for (const auto& [key, value] : dictionary) {
    if (!first && depth == 0) TRY_WRITE(sink.write("\n"));
    first = false;
    TRY_WRITE(render_name(key, sink));
    // Values such as /Count 3 need a blank after the key, while /Type/Page does not.
    if (!begins_with_delimiter(value.kind())) TRY_WRITE(sink.write(" "));
    TRY_WRITE(render(value, sink, depth + 1));
  }
  return sink.write(">>");
}

// Written without the formatting library: a save writes one or two of these for every object.
WriteResult render_id(cos::Id id, std::string_view tail, ByteSink& sink) {
  std::array<char, 48> text;  // two numbers of at most 10 and 5 digits, a blank, the tail
  // The limits 10 and 5 bound the digits written for each number, and the tail is cut to the room
  // left in the 48 bytes. Example: id 12 0 with tail " R" writes 12 0 R.
  char* end = std::to_chars(text.data(), text.data() + 10, id.index).ptr;
  *end++ = ' ';
  end = std::to_chars(end, end + 5, id.generation).ptr;
  const auto room = static_cast<std::size_t>(text.data() + text.size() - end);
  end = std::copy_n(tail.data(), std::min(tail.size(), room), end);
  return sink.write(std::string_view(text.data(), end));
}

WriteResult ByteSink::write_reference(cos::Id id) { return render_id(id, " R", *this); }

namespace {

WriteResult render_number(const Object& number, ByteSink& sink) {
  // Integers go straight through to_chars; big integers and reals keep the text they carry, and
  // only a number with neither is formatted anew.
  if (const auto integer = number.as_integer()) {
    std::array<char, 24> text;  // the longest is "-9223372036854775808"
    return sink.write(std::string_view(
        text.data(), std::to_chars(text.data(), text.data() + text.size(), *integer).ptr));
  }
  if (const std::string* big = number.as_big_integer_text()) return sink.write(*big);
  if (const std::string* real = number.as_real_text()) return sink.write(*real);
  return sink.write(cos::format_number(*number.as_number()));
}

}  // namespace

WriteResult render(const Object& object, ByteSink& sink, unsigned depth) {
  switch (object.kind()) {
    case Kind::Name: return render_name(*object.as_name(), sink);
    case Kind::HexString: return render_hex_string(*object.as_string_bytes(), sink);
    case Kind::ParensString: return render_literal_string(*object.as_string_bytes(), sink);
    case Kind::Null: return sink.write("null");
    case Kind::True: return sink.write("true");
    case Kind::False: return sink.write("false");
    case Kind::Number: return render_number(object, sink);
    case Kind::Array: return render_array(*object.as_array(), sink, depth);
    case Kind::Ref: return sink.write_reference(*object.as_ref());
    case Kind::Dictionary: return render_dictionary(*object.as_dictionary(), sink, depth);
    case Kind::Stream: return render_stream(*object.as_stream(), sink);
  }
  // A kind outside the cases writes nothing and reports success.
  return {};
}

std::string display_rendered(const Object& object) {
  StringSink sink;
  // For a stream only the dictionary is rendered; its bytes are not shown, and fixed text goes
  // between stream and endstream.
  if (const cos::Stream* stream = object.as_stream()) {
    (void)render_dictionary(stream->dictionary, sink, 0);
    return cos::byte_text(sink.bytes()) + "\nstream\nyadayada\nendstream";
  }
  (void)render(object, sink, 0);  // a string sink cannot fail
  return cos::byte_text(sink.bytes());
}

std::string display_rendered(const cos::Name& name) {
  StringSink sink;
  (void)render_name(name, sink);
  return cos::byte_text(sink.bytes());
}

std::string display_rendered(const cos::Array& array) {
  StringSink sink;
  (void)render_array(array, sink, 0);
  return cos::byte_text(sink.bytes());
}

std::string display_rendered(const cos::Dictionary& dictionary) {
  StringSink sink;
  (void)render_dictionary(dictionary, sink, 0);
  return cos::byte_text(sink.bytes());
}

std::string display_literal_string(std::string_view bytes) {
  StringSink sink;
  (void)render_literal_string(bytes, sink);
  return cos::byte_text(sink.bytes());
}

std::string display_hex_string(std::string_view bytes) {
  StringSink sink;
  (void)render_hex_string(bytes, sink);
  return cos::byte_text(sink.bytes());
}

}  // namespace quirepdf
