#pragma once
// Writes objects in PDF syntax. The outermost array or dictionary puts each element or entry
// on a line of its own; everything nested is written compactly, with a blank only where two
// tokens would otherwise run together.
#include <string>
#include <string_view>

#include "byte_sink.hpp"
#include "cos/object.hpp"

namespace quirepdf {

// `depth` is 0 for an object written on its own; containers pass their depth plus one.
WriteResult render(const cos::Object& object, ByteSink& sink, unsigned depth);
WriteResult render_name(const cos::Name& name, ByteSink& sink);
WriteResult render_array(const cos::Array& array, ByteSink& sink, unsigned depth);
WriteResult render_dictionary(const cos::Dictionary& dictionary, ByteSink& sink, unsigned depth);
WriteResult render_literal_string(std::string_view bytes, ByteSink& sink);
WriteResult render_hex_string(std::string_view bytes, ByteSink& sink);
// "{number} {generation}" and `tail`: a reference with " R", an object's header with " obj\n".
WriteResult render_id(cos::Id id, std::string_view tail, ByteSink& sink);

// Text forms for messages and log lines: the syntax written at depth 0, each byte shown as
// the character with that code. A stream shows "yadayada" in place of its data.
std::string display_rendered(const cos::Object& object);
std::string display_rendered(const cos::Name& name);
std::string display_rendered(const cos::Array& array);
std::string display_rendered(const cos::Dictionary& dictionary);
// A literal string's text form.
std::string display_literal_string(std::string_view bytes);
// A hexadecimal string's text form.
std::string display_hex_string(std::string_view bytes);

}  // namespace quirepdf
