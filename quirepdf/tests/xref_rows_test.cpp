#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "buffered_reader.hpp"
#include "cos/xref_rows.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {
namespace {

using platform::log::Capture;
using platform::log::Level;
using namespace std::literals;

// What reading the rows of one subsection leaves: the entries kept and where the input stands.
struct Outcome {
  std::string entries;
  std::uint64_t position = 0;
  std::optional<unsigned char> peeked;
  bool whole = true;  // every row came
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << outcome.entries.size() / 20 << " entries, at " << outcome.position
             << (outcome.whole ? "" : ", cut short");
}

ParseState state_over(SeekableReader& reader, bool reading_ahead) {
  return reading_ahead ? ParseState::reading_ahead(reader, "x.pdf")
                       : ParseState::over_file(reader, "x.pdf");
}

Outcome row_by_row(const std::string& bytes, std::uint64_t count, bool reading_ahead) {
  MemoryReadWriteSeek file(bytes);
  BufferedReader reader(file);
  ParseState state = state_over(reader, reading_ahead);
  Outcome outcome;
  for (std::uint64_t row = 0; row < count && outcome.whole; ++row)
    outcome.whole = read_row(state, outcome.entries);
  outcome.position = state.position();
  outcome.peeked = state.peek();
  return outcome;
}

Outcome in_blocks(const std::string& bytes, std::uint64_t count, bool reading_ahead) {
  MemoryReadWriteSeek file(bytes);
  BufferedReader reader(file);
  ParseState state = state_over(reader, reading_ahead);
  Capture capture(Level::Warn);
  Outcome outcome;
  read_rows(state, count, bytes.size(), outcome.entries);
  outcome.whole = capture.lines().empty();
  outcome.position = state.position();
  outcome.peeked = state.peek();
  return outcome;
}

// A generated subsection: rows of 19 to 21 bytes with white space of every kind between them,
// now and then a row whose fields run on or come short, then what follows the table.
struct Table {
  std::string bytes;
  std::uint64_t count = 0;
};

Table generated_table(std::mt19937& random) {
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  static const char kSpaces[] = {' ', '\n', '\r', '\t', '\f', '\0'};
  static const std::string_view kEnds[] = {"\n",     " ",  "\r\n", " \r\n", "\r\r\n",
                                           "\n\n\n", "\r", " \n",  " \r",   "\t\f\0"sv};
  static const char* const kAfter[] = {"trailer\n<</Size 3>>\n", "trailer", "7 2\n", "", "t", "\n"};
  static const std::uint64_t kCounts[] = {1, 2, 3, 486, 487, 511, 512, 513, 1024, 1500};
  Table table;
  const std::uint64_t rows = kCounts[pick(std::size(kCounts))];
  const std::size_t odd_rows = pick(4);  // about one row in 40, 20, 10 or none is odd
  for (std::uint64_t row = 0; row < rows; ++row) {
    char fields[32];
    std::snprintf(fields, sizeof fields, "%010u %05u %c", static_cast<unsigned>(pick(100000)),
                  static_cast<unsigned>(pick(3)), pick(2) ? 'n' : 'f');
    std::string text = fields;
    if (odd_rows && pick(40 >> (odd_rows - 1)) == 0) {
      switch (pick(3)) {
        case 0: text += "x"; break;      // fields run on
        case 1: text.pop_back(); break;  // a byte short
        default:
          text.insert(0, 1 + pick(3), kSpaces[pick(std::size(kSpaces))]);  // white space before
      }
    }
    table.bytes += text;
    table.bytes += kEnds[pick(std::size(kEnds))];
  }
  table.count = rows;
  switch (pick(4)) {
    case 0: table.count += 1 + pick(3); break;                    // more rows said than written
    case 1: table.bytes.resize(pick(table.bytes.size())); break;  // cut anywhere
    default: break;
  }
  table.bytes += kAfter[pick(std::size(kAfter))];
  return table;
}

// Rows are taken in blocks for speed: the entries, the place the input is left at and whether
// the table was cut short must be what reading them one by one gives, for every shape of row.
TEST(XrefRows, InBlocksAsRowByRow) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 400; ++round) {
    const Table table = generated_table(random);
    for (const bool reading_ahead : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "round " << round << (reading_ahead ? ", reading ahead" : ""));
      EXPECT_EQ(in_blocks(table.bytes, table.count, reading_ahead),
                row_by_row(table.bytes, table.count, reading_ahead));
    }
  }
}

}  // namespace
}  // namespace quirepdf::cos
