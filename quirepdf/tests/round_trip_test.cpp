// Objects written and read back are the objects that were written.
#include <random>

#include <gtest/gtest.h>

#include "cos/parser.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

// Draws random object trees from a seeded mt19937, so a given seed always yields the same sequence
// of objects.
class RandomObjects {
 public:
  explicit RandomObjects(unsigned seed) : engine_(seed) {}

  Object make(int depth = 0) {
    // Below depth 4, kinds 7 to 9 add arrays and dictionaries; from depth 4 pick(7) yields only
    // scalars, so trees are at most five levels deep.
    const int kind = pick(depth < 4 ? 10 : 7);
    switch (kind) {
      case 0: return Name(bytes(12));
      case 1: return Object::hex_string(bytes(20));
      case 2: return Object::parens_string(bytes(20));
      case 3: return Object::null();
      case 4: return Object::boolean(pick(2) == 0);
      case 5: return Object::number(number());
      case 6:
        return Id{static_cast<std::uint32_t>(pick(1000000)), static_cast<std::uint16_t>(pick(3))};
      case 7:
      case 8: {
        Array array;
        // pick(5) gives 0 to 4 elements, so empty containers are drawn too.
        for (int i = pick(5); i > 0; --i) array.push(make(depth + 1));
        return array;
      }
      default: {
        Dictionary dictionary;
        for (int i = pick(5); i > 0; --i) dictionary.insert(Name(bytes(8)), make(depth + 1));
        return dictionary;
      }
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

  std::string bytes(int max_length) {
    std::string out;
    // Lengths run from 0 to max_length inclusive, so empty strings and names occur.
    for (int i = pick(max_length + 1); i > 0; --i) {
      // Favour the bytes that need escapes.
      const char special[] = "()\\\r\n\t\b\f#/%<>[]{} \x00\x7f\xff";
      // The - 1 leaves out the terminator the literal adds; one byte in three is a special, the
      // rest are any of 256 values.
      out.push_back(pick(3) == 0 ? special[pick(sizeof special - 1)]
                                 : static_cast<char>(pick(256)));
    }
    return out;
  }

  double number() {
    switch (pick(4)) {
      case 0: return pick(2000) - 1000;
      case 1: return std::uniform_real_distribution<double>(-1e6, 1e6)(engine_);
      case 2:
        // Scales a value in (-1, 1) by 2 to a power from -100 to 99.
        return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(engine_), pick(200) - 100);
      default: return pick(2) == 0 ? -0.0 : 9007199254740993.0 * pick(100);
    }
  }

  std::mt19937 engine_;
};

TEST(RoundTrip, RenderThenParseGivesTheSameObjects) {
  RandomObjects random(20261213);
  for (int round = 0; round < 2000; ++round) {
    const Object original = random.make();
    // Alternates render's depth argument between 0 and 1 from round to round.
    const unsigned depth = static_cast<unsigned>(round % 2);
    StringSink sink;
    ASSERT_TRUE(render(original, sink, depth).has_value());
    sink.write(" ").value();  // a number or keyword at the very end needs a following byte
    SliceReader reader(sink.bytes());
    ParseState state(reader, "rt");
    auto parsed = parse_objects(state);
    ASSERT_TRUE(parsed.has_value());
    // Exactly one object must come back; the rendered bytes are printed on failure.
    ASSERT_EQ(parsed->size(), 1u) << sink.bytes();
    EXPECT_TRUE((*parsed)[0].eq(original)) << sink.bytes() << "\n" << original.debug();
  }
}

}  // namespace
}  // namespace quirepdf::cos
