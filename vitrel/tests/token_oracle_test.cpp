// The token text we write, read back by independent PDF readers: pikepdf (on qpdf) decodes
// the strings, names and numbers, and qpdf checks the file with its cross-reference table.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hex_text.hpp"
#include "tool_output.hpp"
#include "vitrel/cosconv.hpp"

namespace Cos {
namespace {

using testing_support::hex_text;
using testing_support::run_tool;
using testing_support::TempFolder;

// A fixed interpreter path; the test is skipped if pikepdf cannot be imported by it.
constexpr const char* kPython = "/usr/bin/python3";

// Prints each decoded value of object 3's arrays as one line.
constexpr const char* kReadBack = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
data = pdf.Root.Data
for s in data.Strings: print("S", bytes(s).hex())
for n in data.Names: print("N", str(n)[1:].encode("utf-8").hex())
for r in data.Reals: print("R", r)
for i in data.Ints: print("I", int(i))
)";

// Each list becomes one array of object 3, and the script prints them back in the same order:
// strings, names, reals, integers.
struct Values {
  std::vector<std::string> strings;
  std::vector<std::string> names;
  std::vector<double> reals;
  std::vector<std::int32_t> ints;
};

// A whole file: catalog, empty page tree and the values, with our cross-reference entries.
std::string pdf_with(const Values& values) {
  std::ostringstream out;
  // Offsets of objects 1 to 3, taken just before each header, in the order of their table entries.
  std::vector<std::uint32_t> offsets;
  out << "%PDF-1.4\n";
  // The first object starts after the nine-byte header.
  offsets.push_back(static_cast<std::uint32_t>(out.tellp()));
  out << "1 0 obj\n<</Type /Catalog /Pages 2 0 R /Data 3 0 R>>\nendobj\n";
  offsets.push_back(static_cast<std::uint32_t>(out.tellp()));
  out << "2 0 obj\n<</Type /Pages /Kids [] /Count 0>>\nendobj\n";
  offsets.push_back(static_cast<std::uint32_t>(out.tellp()));
  out << "3 0 obj\n<</Strings [";
  for (const std::string& s : values.strings) {
    WriteString(s, out);
    // A line end after each string or name, and a blank after each number, keeps neighbouring
    // tokens apart.
    out << '\n';
  }
  out << "]\n/Names [";
  for (const std::string& n : values.names) {
    WriteName(n, out);
    out << '\n';
  }
  out << "]\n/Reals [";
  for (const double r : values.reals) {
    WriteReal(r, out);
    out << ' ';
  }
  out << "]\n/Ints [";
  for (const std::int32_t i : values.ints) {
    WriteInteger(i, out);
    out << ' ';
  }
  out << "]>>\nendobj\n";
  const auto xref = out.tellp();
  out << "xref\n0 4\n";
  // The fields are generation, offset and type, so object 0 is the free entry with generation
  // 65535.
  WriteXRefEntry({65535, 0, XRefEntry::FREE}, out);
  // WriteXRefEntry leaves out the trailing blank and newline, so they are added to make each entry
  // 20 bytes.
  out << " \n";
  for (const std::uint32_t offset : offsets) {
    WriteXRefEntry({0, offset, XRefEntry::IN_USE}, out);
    out << " \n";
  }
  out << "trailer\n<</Size 4 /Root 1 0 R>>\nstartxref\n" << xref << "\n%%EOF";
  return out.str();
}

TEST(CosTokenOracle, IndependentReadersDecodeWhatWeWrite) {
  if (run_tool({kPython, "-c", "import pikepdf"}).exit_status != 0)
    GTEST_SKIP() << "pikepdf is not available to " << kPython;
  Values values;
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  // Unbalanced parentheses, backslashes, control characters and all 256 bytes test the escaping.
  values.strings = {"", "a(b)\\c", "\t\n\r\b\f", "((", "\\", every_byte};
  // Blanks, "/", "#" and the other delimiters must all be escaped in a name.
  values.names = {"Font", "A B", "A/B", "#%()<>[]{}/", "x~!"};
  values.reals = {0, 0.5, 612, 1234.5678901, -1.25, 0.1234567, 100, -0.0000004, 1e15};
  // The minimum is written as an expression because 2147483648 does not fit in int.
  values.ints = {0, -3, 2147483647, -2147483647 - 1};
  std::mt19937 random(4114);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> printable(0x20, 0x7E);
  std::uniform_real_distribution<double> real(-100000, 100000);
  for (int i = 0; i < 40; ++i) {
    std::string s(static_cast<std::size_t>(i), '\0');
    for (char& c : s) c = static_cast<char>(any_byte(random));
    values.strings.push_back(s);
    // Random names are one to twelve printable ASCII characters, so pikepdf's UTF-8 encoding of
    // them gives back the same bytes; random strings have lengths 0 to 39.
    std::string n(static_cast<std::size_t>(i % 12 + 1), '\0');
    for (char& c : n) c = static_cast<char>(printable(random));
    values.names.push_back(n);
    values.reals.push_back(real(random));
  }

  TempFolder folder;
  const std::string path = (folder.path() / "tokens.pdf").string();
  // Binary mode keeps the bytes, offsets included, unchanged.
  std::ofstream(path, std::ios::binary) << pdf_with(values);

  const auto check = run_tool({"qpdf", "--check", path});
  EXPECT_EQ(check.exit_status, 0) << check.out;  // 3 would mean warnings, 2 errors
  EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;

  const auto read = run_tool({kPython, "-c", kReadBack, path});
  ASSERT_EQ(read.exit_status, 0) << read.out;
  // One line per value: a letter for its kind, a blank and the text (empty for "").
  std::istringstream lines(read.out);
  std::string kind;
  std::string text;
  // Returns false at the end of the output or on a line shorter than two characters; an empty
  // value's line "S " has size 2 and yields empty text.
  const auto next = [&] {
    std::string line;
    if (!std::getline(lines, line) || line.size() < 2) return false;
    kind = line.substr(0, 1);
    text = line.substr(2);
    return true;
  };
  for (const std::string& s : values.strings) {
    ASSERT_TRUE(next());
    EXPECT_EQ(kind, "S");
    EXPECT_EQ(text, hex_text(s)) << hex_text(s);
  }
  for (const std::string& n : values.names) {
    ASSERT_TRUE(next());
    EXPECT_EQ(kind, "N");
    EXPECT_EQ(text, hex_text(n)) << n;
  }
  for (const double r : values.reals) {
    ASSERT_TRUE(next());
    EXPECT_EQ(kind, "R");
    // Six decimals are kept: the value read back is within half of the last one.
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr), r, 0.5e-6 + std::fabs(r) * 1e-15) << text;
  }
  for (const std::int32_t i : values.ints) {
    ASSERT_TRUE(next());
    EXPECT_EQ(kind, "I");
    EXPECT_EQ(text, std::to_string(i));
  }
  // Any line beyond the expected values fails the test.
  EXPECT_FALSE(next()) << "unexpected output: " << kind << " " << text;
}

}  // namespace
}  // namespace Cos
