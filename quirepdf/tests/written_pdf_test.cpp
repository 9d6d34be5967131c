// A PDF built from objects with the writer is accepted by independent tools.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cos/parser.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

using namespace cos::literals;

// status is what pclose returns, or -1 when the pipe could not be opened; output holds standard
// output and standard error together.
struct CommandResult {
  int status;
  std::string output;
};

CommandResult run(const std::string& command) {
  CommandResult result{-1, {}};
  // Appending " 2>&1" joins standard error to the pipe, so a tool's complaints appear in the
  // failure message.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  // Reads until fread returns 0, at the end of the command's output.
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    result.output.append(buffer, n);
  // pclose gives the wait status of the shell, which is 0 only when the command exits with code 0.
  result.status = pclose(pipe);
  return result;
}

// Writes numbered objects and a classic cross-reference table around them.
std::string build_pdf(const std::vector<Object>& objects) {
  StringSink out;
  // The second line holds bytes above 127, the usual PDF mark that the file carries binary data.
  out.write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n").value();
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before "N 0 obj" is written, so each row points at the object's header;
    // object numbers are the vector index plus one.
    offsets.push_back(out.bytes().size());
    out.print("{} 0 obj\n", i + 1).value();
    render(objects[i], out, 0).value();
    out.write("\nendobj\n").value();
  }
  const std::size_t xref = out.bytes().size();
  // One subsection from 0: the free head row plus one row per object, every row ended by "\r\n" to
  // make 20 bytes.
  out.print("xref\n0 {}\n0000000000 65535 f\r\n", objects.size() + 1).value();
  for (std::size_t offset : offsets) out.print("{:010} 00000 n\r\n", offset).value();
  // /Root is object 1, so the first element of objects must be the catalog.
  Dictionary trailer{{"Size"_n, Object::number(static_cast<double>(objects.size() + 1))},
                     {"Root"_n, Object(Id{1, 0})}};
  out.write("trailer\n").value();
  render(Object(trailer), out, 0).value();
  out.print("\nstartxref\n{}\n%%EOF\n", xref).value();
  return out.take();
}

TEST(WrittenPdf, PassesQpdfCheckAndShowsItsText) {
  // The \xE9 byte and the escaped parentheses check that pdftotext, through WinAnsiEncoding, gives
  // the UTF-8 bytes C3 A9 and a literal "(1)".
  const std::string content = "BT /F1 24 Tf 72 700 Td (Caf\xE9 \\(1\\)) Tj ET";
  std::vector<Object> objects{
      Dictionary{{"Type"_n, Object::name("Catalog")}, {"Pages"_n, Object(Id{2, 0})}},
      Dictionary{{"Type"_n, Object::name("Pages")},
                 {"Kids"_n, Array{Object(Id{3, 0})}},
                 {"Count"_n, Object::number(1)}},
      Dictionary{{"Type"_n, Object::name("Page")},
                 {"Parent"_n, Object(Id{2, 0})},
                 {"MediaBox"_n, Array{Object::number(0), Object::number(0), Object::number(612),
                                      Object::number(792.5)}},
                 {"Contents"_n, Object(Id{4, 0})},
                 {"Resources"_n, Dictionary{{"Font"_n, Dictionary{{"F1"_n, Object(Id{5, 0})}}}}}},
      Stream{Dictionary{{"Length"_n, Object::number(static_cast<double>(content.size()))}},
             StreamSource::in_memory(content)},
      Dictionary{{"Type"_n, Object::name("Font")},
                 {"Subtype"_n, Object::name("Type1")},
                 {"BaseFont"_n, Object::name("Helvetica")},
                 {"Encoding"_n, Object::name("WinAnsiEncoding")}},
  };
  // The process id in the file name keeps runs in parallel from writing to the same file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("quirepdf-written-" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(path, std::ios::binary) << build_pdf(objects);

  // The path is put in single quotes for the shell.
  const CommandResult check = run("qpdf --check '" + path.string() + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos)
      << check.output;
  const CommandResult text = run("pdftotext -enc UTF-8 '" + path.string() + "' -");
  EXPECT_EQ(text.status, 0) << text.output;
  EXPECT_NE(text.output.find("Caf\xC3\xA9 (1)"), std::string::npos) << text.output;
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace quirepdf::cos
