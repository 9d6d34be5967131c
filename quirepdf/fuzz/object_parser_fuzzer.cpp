// Feeds arbitrary bytes to the object parser. Besides not crashing, what is read must write
// out and read back to the same text. A few readings may still change numbers: a number token
// keeps only 64 bytes, so 1e99 written out in full reads back as about 1e63, whose exact digits
// may take 65 bytes once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cos/parser.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace {

using namespace quirepdf;

std::string write_all(const cos::Array& objects) {
  StringSink sink;
  for (const cos::Object& object : objects) {
    if (object.as_stream() != nullptr) continue;
    if (!render(object, sink, 0)) std::abort();
    (void)sink.write(" ");
  }
  return sink.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::log::set_max_level(platform::log::Level::Off);
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  {
    cos::SliceReader reader(input);
    ParseState state(reader, "fuzz");
    auto objects = cos::parse_objects(state);
    if (objects) {
      const auto reread = [](const std::string& text) {
        cos::SliceReader again_reader(text);
        ParseState again_state(again_reader, "again");
        auto again = cos::parse_objects(again_state);
        if (!again) std::abort();
        return write_all(*again);
      };
      std::string text = write_all(*objects);
      int rounds = 0;
      for (std::string next = reread(text); next != text; next = reread(text)) {
        if (++rounds == 4) std::abort();
        text = std::move(next);
      }
      for (std::size_t i = 0; i + 1 < objects->size(); ++i) {
        const cos::Object copy = (*objects)[i].clone();
        if (copy.cmp((*objects)[i]) != 0) std::abort();
        (void)copy.cmp((*objects)[i + 1]);
      }
    }
  }
  {
    cos::SliceReader reader(input);
    ParseState state(reader, "fuzz");
    (void)cos::parse_indirect_object(state);
  }
  {
    cos::SliceReader reader(input);
    ParseState state(reader, "fuzz");
    (void)cos::parse_trailer(state);
  }
  {
    cos::SliceReader reader(input);
    (void)cos::detect_header(reader);
  }
  return 0;
}
