// Files we save, read back by independent PDF readers: qpdf checks the structure and lists
// the cross-reference data, pikepdf (on qpdf) gives back each value.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "hex_text.hpp"
#include "tool_output.hpp"
#include "vitrel/cosconv.hpp"
#include "vitrel/filestream.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/objcache.hpp"
#include "vitrel/streamreader.hpp"
#include "vitrel/text_writer.hpp"

namespace Cos {
namespace {

using testing_support::add_page_tree;
using testing_support::debug_text;
using testing_support::hex_text;
using testing_support::run_tool;
using testing_support::TempFolder;
using testing_support::wide_path;

// The interpreter that runs the pikepdf scripts below.
constexpr const char* kPython = "/usr/bin/python3";

// Prints the values of the catalog's /Data, one per line.
constexpr const char* kReadBack = R"py(
import re, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
data = pdf.Root.Data
def canon(o):
    if isinstance(o, pikepdf.Array): return "[" + " ".join(canon(x) for x in o) + "]"
    if isinstance(o, pikepdf.Dictionary):
        return "<<" + " ".join(k + " " + canon(v) for k, v in sorted(o.items())) + ">>"
    return str(int(o))
name = re.sub(rb"#([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]),
              data.Name.unparse())
print("S", bytes(data.AllBytes).hex())
print("N", name[1:].hex())
print("R", " ".join(repr(float(r)) for r in data.Reals))
print("I", " ".join(str(int(i)) for i in data.Ints))
print("D", canon(data.Nested))
print("E", canon(data.Empty), canon(data.EmptyDict))
print("B", data.Stream.read_bytes().hex())
)py";

// Returns the bytes from first up to 255, in order. all_bytes(0) is 256 bytes long and
// all_bytes(1) is 255.
std::string all_bytes(int first) {
  std::string bytes;
  for (int b = first; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// Makes a Number whose token text is what FormatReal writes into the buffer; its return value is
// the length used.
RefCPtr<Obj> real(const RefCPtr<Doc>& doc, double value) {
  RealBuffer buffer;
  return RefCPtr<Obj>(
      new Number(doc, value, std::string(buffer.data(), FormatReal(value, buffer))));
}

// Offsets by object number as qpdf --show-xref lists them.
std::map<std::uint32_t, std::uint64_t> qpdf_offsets(const std::string& path) {
  // Only generation-0 entries that qpdf lists as uncompressed match, keyed by object number.
  const auto shown = run_tool({"qpdf", "--show-xref", path});
  EXPECT_EQ(shown.exit_status, 0) << shown.err;
  static const std::regex line("([0-9]+)/0: uncompressed; offset = ([0-9]+)");
  std::map<std::uint32_t, std::uint64_t> offsets;
  for (auto it = std::sregex_iterator(shown.out.begin(), shown.out.end(), line);
       it != std::sregex_iterator(); ++it)
    offsets[static_cast<std::uint32_t>(std::stoul((*it)[1]))] = std::stoull((*it)[2]);
  return offsets;
}

// Where each "N 0 obj" line starts, the last definition winning.
std::map<std::uint32_t, std::uint64_t> file_offsets(const std::string& file) {
  // The header must follow a newline, so position()+1 is where the number starts. A later
  // definition of the same number overwrites the map entry, as in an appended revision.
  static const std::regex header("\n([0-9]+) 0 obj\n");
  std::map<std::uint32_t, std::uint64_t> offsets;
  for (auto it = std::sregex_iterator(file.begin(), file.end(), header);
       it != std::sregex_iterator(); ++it)
    offsets[static_cast<std::uint32_t>(std::stoul((*it)[1]))] =
        static_cast<std::uint64_t>(it->position() + 1);
  return offsets;
}

// A clean check needs exit status 0, nothing on stderr and qpdf's success line on stdout.
void expect_clean_check(const std::string& path) {
  const auto check = run_tool({"qpdf", "--check", path});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.out;
}

class CosSaveOracle : public ::testing::Test {
 protected:
  // Only a test that created or opened a document closes it.
  void TearDown() override {
    if (doc) doc->Close();
  }

  // A new document at `name` with its page tree and an indirect /Data dictionary.
  RefCPtr<Obj> create(const std::string& name) {
    // The catalog is object {1, 0}. Later tests rely on /Data being object 3.
    path = (folder.path() / name).string();
    doc = Doc::Create(wide_path(path), false);
    add_page_tree(doc);
    const RefCPtr<Obj> data = NewDict(doc);
    doc->GetObject({1, 0})->Set("Data", doc->AddIndirect(data));
    return data;
  }

  TempFolder folder;
  std::string path;
  RefCPtr<Doc> doc;
};

// Puts one value of each kind into /Data, saves, then compares what qpdf and pikepdf read back,
// byte for byte or value for value.
TEST_F(CosSaveOracle, EveryKindOfValueReadsBackEqual) {
  const RefCPtr<Obj> data = create("kinds.pdf");
  data->Set("AllBytes", NewString(doc, all_bytes(0)));
  data->Set("Name", NewName(doc, all_bytes(1)));  // a name cannot hold a zero byte
  const double reals[] = {0.5, -1.25, 1234.56789, 612, 100.5, 0.123457};
  const RefCPtr<Obj> real_array = NewArray(doc);
  for (const double value : reals) real_array->PushBack(real(doc, value));
  data->Set("Reals", real_array);
  const RefCPtr<Obj> ints = NewArray(doc);
  // -2147483647 - 1 spells INT32_MIN, because 2147483648 does not fit in an int literal.
  for (const std::int32_t value : {-3, 0, 2147483647, -2147483647 - 1})
    ints->PushBack(NewNumber(doc, value));
  data->Set("Ints", ints);
  const RefCPtr<Obj> nested = NewArray(doc);
  for (int row = 0; row < 6; ++row) {
    RefCPtr<Obj> inner = NewArray(doc);
    // Six rows of 25 numbers such as 5024, enough to force the writer to wrap lines.
    for (int v = 0; v < 25; ++v) inner->PushBack(NewNumber(doc, row * 1000 + v));
    RefCPtr<Obj> holder = NewDict(doc);
    holder->Set("A", inner);
    nested->PushBack(holder);
  }
  data->Set("Nested", nested);
  data->Set("Empty", NewArray(doc));
  data->Set("EmptyDict", NewDict(doc));
  data->Set("DirectNull", NewNull(doc));
  data->Set("IndirectNull", doc->AddIndirect(NewNull(doc)));
  data->Set("Stream", doc->AddStream(all_bytes(0)));
  doc->Save("%PDF-1.4\n");

  expect_clean_check(path);
  const auto read = run_tool({kPython, "-c", kReadBack, path});
  ASSERT_EQ(read.exit_status, 0) << read.err;
  std::ostringstream reals_text;
  for (const double value : reals) reals_text << (reals_text.tellp() > 0 ? " " : "") << value;
  std::istringstream lines(read.out);
  std::map<std::string, std::string> got;
  // Each output line is a tag letter, a space and a value, so substr(2) keeps just the value.
  for (std::string line; std::getline(lines, line);) got[line.substr(0, 1)] = line.substr(2);
  EXPECT_EQ(got["S"], hex_text(all_bytes(0)));
  EXPECT_EQ(got["N"], hex_text(all_bytes(1)));
  // Python's repr of a double may differ in text, so each real is read back and compared as a
  // number.
  std::istringstream read_reals(got["R"]);
  for (const double value : reals) {
    double back = 0;
    read_reals >> back;
    EXPECT_DOUBLE_EQ(back, value);
  }
  EXPECT_EQ(got["I"], "-3 0 2147483647 -2147483648");
  // The script's canon form for arrays, dictionaries and integers matches debug_text, so the
  // strings must be equal.
  EXPECT_EQ(got["D"], debug_text(nested));
  EXPECT_EQ(got["E"], "[] <<>>");
  // Readers hide keys whose value is null: the file shows the reference, qpdf its target.
  const std::string file = numerel_test::read_file(path);
  EXPECT_EQ(file.find("/DirectNull"), std::string::npos);
  // The reference's text starts with its object number. This takes one character, which is the
  // whole number here.
  const std::string null_number = debug_text(data->Get("IndirectNull")).substr(0, 1);
  EXPECT_NE(file.find("/IndirectNull " + null_number + " 0 R"), std::string::npos);
  const auto null_shown = run_tool({"qpdf", "--show-object=" + null_number, path});
  EXPECT_EQ(null_shown.out, "null\n") << null_shown.err;
  EXPECT_EQ(got["B"], hex_text(all_bytes(0)));

  // The nested arrays had to wrap, and the table qpdf reads is where the objects are.
  const std::size_t data_at = file_offsets(file).at(3);
  std::istringstream data_lines(file.substr(data_at, file.find("endobj", data_at) - data_at));
  std::size_t longest = 0;
  std::size_t count = 0;
  for (std::string line; std::getline(data_lines, line); ++count) {
    // The string and the name of all bytes are single tokens longer than any line.
    const bool long_token =
        line.find("/AllBytes") != std::string::npos || line.find("/Name ") != std::string::npos;
    if (!long_token) longest = std::max(longest, line.size());
  }
  EXPECT_LT(longest, 79u);
  EXPECT_GT(count, 20u) << "each of the six rows of 25 numbers wraps";
  const auto offsets = qpdf_offsets(path);
  EXPECT_EQ(offsets, file_offsets(file));
  // qpdf must list one entry for each object number below NextObjectNumber, with the same offsets
  // found by scanning the file.
  EXPECT_EQ(offsets.size(), doc->NextObjectNumber() - 1);
}

// Saves twice to one path. The second save must append an update that leaves the first bytes
// intact and supersedes /Data.
TEST_F(CosSaveOracle, ASecondSaveIsANewerRevision) {
  const RefCPtr<Obj> data = create("revised.pdf");
  data->Set("Version", NewNumber(doc, 1));
  doc->Save("%PDF-1.4\n");
  const std::string first = numerel_test::read_file(path);
  data->Set("Version", NewNumber(doc, 2));
  data->Set("Added", doc->AddIndirect(NewString(doc, "later")));
  doc->Save("");  // an update appends no second header
  const std::string both = numerel_test::read_file(path);
  ASSERT_EQ(both.compare(0, first.size(), first), 0) << "the first revision stays as it was";

  expect_clean_check(path);
  const std::string data_number = "3";
  const auto latest = run_tool({"qpdf", "--show-object=" + data_number, path});
  EXPECT_NE(latest.out.find("/Version 2"), std::string::npos) << latest.out;
  // The first revision is written out on its own, so qpdf can show the older /Version.
  const std::string older = folder.write("older.pdf", first).string();
  const auto earlier = run_tool({"qpdf", "--show-object=" + data_number, older});
  EXPECT_NE(earlier.out.find("/Version 1"), std::string::npos) << earlier.out;

  // The update lists only what changed, and its /Prev is the first startxref.
  const std::string update = both.substr(first.size());
  // Takes the ten characters after the first file's last startxref keyword and expects them,
  // followed by a newline, as the update's /Prev.
  const auto first_startxref = first.substr(first.rfind("startxref\n") + 10, 10);
  EXPECT_NE(update.find("/Prev " + first_startxref + "\n"), std::string::npos) << update;
  // The update's table starts with a subsection covering only entry 0.
  EXPECT_NE(update.find("xref\n0 1\n"), std::string::npos) << update;
  const auto offsets = qpdf_offsets(path);
  // /Data was rewritten, so it lies past the first revision. The catalog was not rewritten, so it
  // still lies inside it.
  EXPECT_GT(offsets.at(3), first.size());
  EXPECT_LT(offsets.at(1), first.size());
  EXPECT_EQ(offsets, file_offsets(both));
}

// "%PDF-1.4\n%" is 10 bytes, so the 512 source bytes start at offset 10. The document is then
// written to the end of the same FILEstream it reads from.
TEST_F(CosSaveOracle, StreamBytesReadFromTheFileBeingWritten) {
  // The source bytes sit in the file itself; the writer appends while the reader seeks back.
  const std::string bytes = all_bytes(0) + all_bytes(0);
  path = (folder.path() / "self.pdf").string();
  wkx::FILEstream file(std::fopen(path.c_str(), "w+b"));
  file << "%PDF-1.4\n%" << bytes << "\n";
  doc = Doc::New();
  add_page_tree(doc);
  // The stream takes its length as an int32, hence the cast from size_t.
  RefCPtr<Obj> source =
      doc->NewStream(std::make_unique<StreamReaderFactory>(&file, 10, bytes.size()),
                     static_cast<std::int32_t>(bytes.size()));
  const RefCPtr<Obj> data = NewDict(doc);
  // Cloning makes a new indirect stream over the same file range, which is what /Data refers to.
  data->Set("Stream", source->Clone());
  doc->GetObject({1, 0})->Set("Data", doc->AddIndirect(data));
  doc->Write(file, "", nullptr);
  file.flush();

  expect_clean_check(path);
  const auto read =
      run_tool({kPython, "-c",
                "import sys, pikepdf; print(pikepdf.open(sys.argv[1]).Root.Data.Stream"
                ".read_bytes().hex())",
                path});
  EXPECT_EQ(read.out, hex_text(bytes) + "\n") << read.err;
}

// Writes the document by hand with TextWriter: a PDF-1.5 header, each cached object between
// BeginObject and EndObject, then the trailer with true. qpdf must still find object 4 at the
// offset found by scanning, and pikepdf must read the string back whole.
TEST_F(CosSaveOracle, ACrossReferenceStreamIsReadLikeATable) {
  const RefCPtr<Obj> data = create("xrefstream.pdf");
  data->Set("AllBytes", NewString(doc, all_bytes(0)));
  std::stringstream out;
  TextWriter writer(out, "\n", 79, 2);
  writer.StartDocument(doc);
  writer.WriteTokenText("%PDF-1.5\n");
  for (const RefCPtr<Obj>& obj : doc->GetCache()) {
    writer.BeginObject(obj->GetKey());
    obj->Accept(writer);
    writer.EndObject();
  }
  writer.WriteTrailer(doc, true);
  std::ofstream(path, std::ios::binary) << out.str();

  expect_clean_check(path);
  const auto shown = run_tool({"qpdf", "--show-xref", path});
  EXPECT_NE(shown.out.find("4/0: uncompressed; offset = " +
                           std::to_string(file_offsets(out.str()).at(4))),
            std::string::npos)
      << shown.out;
  const auto read = run_tool({kPython, "-c",
                              "import sys, pikepdf; print(bytes(pikepdf.open(sys.argv[1]).Root.Data"
                              ".AllBytes).hex())",
                              path});
  EXPECT_EQ(read.out, hex_text(all_bytes(0)) + "\n") << read.err;
}

}  // namespace
}  // namespace Cos
