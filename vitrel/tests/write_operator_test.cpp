// Content streams as the writer lays them out: operands, then the operator, one per line,
// nested sections indented, and optional comments that say what each operator does.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "content_fixtures.hpp"
#include "object_fixtures.hpp"
#include "vitrel/resource_tracker.hpp"

namespace Cos {
namespace {

using testing_support::write_operators;

// Fixture whose `doc` is the document that each written content stream is parsed against.
class CosWriteOperator : public testing_support::DocTest {
 protected:
  // Writes `text` through a fresh writer and returns exactly what it produced. The 79 is the line
  // limit and the 2 is the indent per nesting level, as the wrapping and indentation tests below
  // check; `comments` turns on the per-operator description lines.
  std::string content(const std::string& text, bool comments = false) {
    std::stringstream out;
    TextWriter writer(out, "\n", 79, 2);
    // Passing no tracker means operators are only written; the tracker test below passes one to
    // see them.
    writer.SetOperatorOutput(comments, nullptr);
    write_operators(writer, doc, text);
    return out.str();
  }
};

TEST_F(CosWriteOperator, NestedSectionsAreIndented) {
  // Each opening operator (q, BT, BDC, BMC) deepens the indent by two spaces. Each closing one
  // (ET, EMC, Q) is written back at its opener's depth: BMC sits inside BDC, so its EMC is at four
  // spaces and the outer EMC at two.
  EXPECT_EQ(
      content("q 1 0 0 1 72 72 cm BT /F1 12 Tf (Hi) Tj T* ET /OC /MC1 BDC /Tag BMC EMC EMC Q"),
      "q\n"
      "  1 0 0 1 72 72 cm\n"
      "  BT\n"
      "    /F1 12 Tf\n"
      "    (Hi) Tj\n"
      "    T*\n"
      "  ET\n"
      "  /OC /MC1 BDC\n"
      "    /Tag BMC\n"
      "    EMC\n"
      "  EMC\n"
      "Q\n");
  // A closing operator without its opening one stays at the margin.
  EXPECT_EQ(content("Q ET 0 g BX EX"), "Q\nET\n0 g\nBX\nEX\n");
}

TEST_F(CosWriteOperator, CommentsDescribeEachKnownOperator) {
  // A description line precedes its operator at that operator's own depth, so Q's comment is at
  // the margin. The unknown `xx` gets no comment.
  EXPECT_EQ(content("q 0.5 g BT 2 Tz ET xx Q", true),
            "% Save graphics state\n"
            "q\n"
            "  % Set gray level for nonstroking operations\n"
            "  0.5 g\n"
            "  % Begin text object\n"
            "  BT\n"
            "    % Set horizontal text scaling\n"
            "    2 Tz\n"
            "  % End text object\n"
            "  ET\n"
            "  xx\n"
            "% Restore graphics state\n"
            "Q\n");
}

TEST_F(CosWriteOperator, InlineImageDataFollowsIdAndEndsBeforeEi) {
  // Both modes must place the image data the same way; the streamed `comments` value labels any
  // failure.
  for (const bool comments : {false, true}) {
    std::stringstream out;
    TextWriter writer(out, "\n", 79, 2);
    writer.SetOperatorOutput(comments, nullptr);
    write_operators(writer, doc, "q BI /W 2 /H 1 /BPC 8 /CS /G ID");
    // Raw bytes go straight after "ID " with no reformatting. They include a NUL and end in a
    // newline, yet the writer still adds its own newline before EI.
    writer.WriteRaw(std::string("\0\n", 2));  // data may end like a line
    write_operators(writer, doc, "EI Q");
    const std::string image = comments ? "  % Begin inline image object\n  BI\n"
                                         "  % Begin inline image data\n"
                                       : "  BI\n";
    // Unlike the other operators, EI's description trails on its own line instead of preceding it.
    const std::string end = comments ? "  EI % End inline image object\n" : "  EI\n";
    const std::string before = comments ? "% Save graphics state\nq\n" : "q\n";
    const std::string after = comments ? "% Restore graphics state\nQ\n" : "Q\n";
    EXPECT_EQ(out.str(), before + image + "  /W 2 /H 1 /BPC 8 /CS /G\n  ID " +
                             std::string("\0\n", 2) + "\n" + end + after)
        << comments;
  }
}

TEST_F(CosWriteOperator, LongOperandListsWrapBeforeTheLineLimit) {
  std::string numbers;
  // Forty four-digit numbers with spaces make 200 characters, far over one 79-column line, so the
  // operands must wrap over several lines.
  for (int i = 0; i < 40; ++i) numbers += std::to_string(1000 + i) + " ";
  const std::string written = content("BT " + numbers + "d1 ET");
  std::istringstream lines(written);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "BT");
  std::string joined;
  int count = 0;
  while (std::getline(lines, line) && line != "ET") {
    ++count;
    // Strictly under the limit, indentation included.
    EXPECT_LT(line.size(), 79u) << line;
    EXPECT_EQ(line.rfind("  ", 0), 0u) << "continued lines keep the section's indentation";
    std::istringstream words(line);
    for (std::string word; words >> word;) joined += word + " ";
  }
  EXPECT_GT(count, 1);
  // Rejoining the words checks that wrapping neither drops, duplicates nor reorders a token, and
  // that d1 stays last.
  EXPECT_EQ(joined, numbers + "d1 ") << "every operand once, in order, then the operator";
}

TEST_F(CosWriteOperator, ATrackerSeesEachOperatorWhileTheNamesAreWritten) {
  const RefCPtr<Obj> fonts = NewDict(doc);
  fonts->Set("F1", doc->AddIndirect(NewDict(doc)));
  const RefCPtr<Obj> resources = NewDict(doc);
  resources->Set("Font", fonts);
  ResourceTracker tracker(resources);
  std::stringstream out;
  TextWriter writer(out, "\n", 79, 2);
  writer.SetOperatorOutput(false, &tracker);
  // Only Tf and scn look up a named resource here. F1 resolves through the Font dictionary to the
  // indirect object, while P1 is absent from resources, so its finding has Pattern kind and an
  // empty value.
  write_operators(writer, doc, "BT /F1 12 Tf ET /Pattern cs /P1 scn");
  // The stream keeps naming its resources; what they are is the tracker's to tell.
  EXPECT_EQ(out.str(), "BT\n  /F1 12 Tf\nET\n/Pattern cs\n/P1 scn\n");
  ASSERT_EQ(tracker.Findings().size(), 2u);
  EXPECT_EQ(tracker.Findings()[0].value, fonts->Get("F1"));
  EXPECT_EQ(tracker.Findings()[1].kind, ResourceKind::Pattern);
  EXPECT_FALSE(tracker.Findings()[1].value);
}

}  // namespace
}  // namespace Cos
