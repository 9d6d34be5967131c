// Undo from the private data, for files that a tool rewrote without the end-of-revision
// markers: the pages must look as before the stamps (compared as pdftoppm renders them), the
// stamp text, the Bates keys and the records must be gone (pdftotext, pdfinfo, qpdf), the page
// labels and the old name come back, and a file without a record is left alone.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>

#include "cos/document.hpp"
#include "cos/read_write_seek.hpp"
#include "engine_fixtures.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/private_record_undo.hpp"
#include "undo_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;
namespace cos = quirepdf::cos;

// A rewrite by qpdf, which keeps every object but drops the comments, markers included.
void rewrite_with_qpdf(const fs::path& file, const std::vector<std::string>& options = {}) {
  // The copy is written beside the file and then renamed over it, so callers keep using the same
  // path. The final assertion makes sure the rewrite really dropped every end-of-revision marker,
  // so the undo afterwards meets the kind of file these tests are about.
  const fs::path rewritten = file.string() + ".qpdf";
  // Options such as "--object-streams=generate" go before the input and output paths.
  std::vector<std::string> arguments = options;
  arguments.push_back(file.string());
  arguments.push_back(rewritten.string());
  ASSERT_EQ(run_tool("qpdf", arguments).exit_code, 0);
  fs::rename(rewritten, file);
  ASSERT_EQ(read_file(file).find(server::kEndOfRevisionMarker), std::string::npos);
}

// Asks pikepdf whether the first two pages point to one and the same indirect PieceInfo object.
// The chained "== ... != (0, 0)" also requires that shared id not to be (0, 0), so direct
// dictionaries on both pages do not count as shared.
bool pages_share_piece_info(const fs::path& file) {
  const ToolRun run =
      run_tool("/usr/bin/python3",
               {"-c",
                "import pikepdf, sys\n"
                "d = pikepdf.open(sys.argv[1])\n"
                "p = d.pages\n"
                "print(p[0].obj.PieceInfo.objgen == p[1].obj.PieceInfo.objgen != (0, 0))",
                file.string()});
  // Only the exact line "True\n" counts; any other output of the script gives false.
  return run.output == "True\n";
}

// Compares the gray renderings page by page, after requiring the same page count. Each page may
// differ from its counterpart in less than a 0.002 share, so a page with 0.3 % of its pixels
// changed fails.
void expect_looks_like(const fs::path& file, const fs::path& original) {
  const auto pages = render_gray(file);
  const auto expected = render_gray(original);
  ASSERT_EQ(pages.size(), expected.size());
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_LT(differing_share(pages[i], expected[i]), 0.002) << "page " << i + 1;
}

// A fresh folder with the sample PDF and a byte copy kept beside it as the reference for
// renderings and labels. The path members rely on dir being declared first, so it already exists
// when they are built from it.
struct Sample {
  TempDir dir;
  fs::path file = dir / "sample.pdf";
  fs::path original = dir / "original.pdf.keep";

  // own_labels chooses whether the sample PDF carries page labels of its own before any stamp.
  explicit Sample(bool own_labels) {
    write_file(file, undo_sample_pdf(own_labels));
    fs::copy_file(file, original);
  }
};

TEST(UndoFromPrivateData, TwoDodgedStampsAreUndoneAtOnceAndEveryPageLooksAsBefore) {
  Sample sample(true);
  // The first stamp also renames the file and sets its own labels, so the undo must bring back
  // both the name "sample.pdf" and the original labels.
  const fs::path renamed = stamp_like(sample.file, {.text = "BATES0001",
                                                    .dodge = true,
                                                    .labels = {"B1", "B2", "B3"},
                                                    .new_name = "BATES0001.pdf"});
  // The second stamp sets neither labels nor a name, so whatever the first stamp recorded must
  // still win after both are undone.
  stamp_like(renamed, {.text = "BATES0004", .dodge = true, .labels = {}, .new_name = ""});
  rewrite_with_qpdf(renamed);
  // What the undo has to cope with: the stamps show, content moved, two pages share a record.
  ASSERT_NE(run_tool("pdftotext", {renamed.string(), "-"}).output.find("BATES0004"),
            std::string::npos);
  // Pages 1 and 3 must differ from the original by more than a 0.05 share before the undo, so the
  // likeness check at the end shows that moved content was really put back.
  ASSERT_GT(differing_share(render_gray(renamed)[0], render_gray(sample.original)[0]), 0.05);
  ASSERT_GT(differing_share(render_gray(renamed)[2], render_gray(sample.original)[2]), 0.05);
  ASSERT_TRUE(pages_share_piece_info(renamed));
  const std::string stamped = read_file(renamed);

  // One call has to undo both stamps and rename the file back to the recorded name.
  const auto reply = undo(renamed);
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_EQ(new_path_of(*reply), sample.file);
  EXPECT_FALSE(fs::exists(renamed));

  const std::string undone = read_file(sample.file);
  // The stamped bytes stay as they were and the undo comes after them as an appended update.
  EXPECT_EQ(undone.substr(0, stamped.size()), stamped) << "an update is appended";
  ASSERT_GT(undone.size(), stamped.size() + 1);
  // The update begins with exactly one line feed and then a digit, the start of an object number.
  EXPECT_EQ(undone[stamped.size()], '\n') << "behind one line feed";
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(undone[stamped.size() + 1])))
      << "and nothing else before the first object";
  // The undo itself writes no end-of-revision marker either.
  EXPECT_EQ(undone.find(server::kEndOfRevisionMarker), std::string::npos);
  EXPECT_TRUE(qpdf_checks_clean(sample.file));
  EXPECT_EQ(run_tool("pdftotext", {sample.file.string(), "-"}).output.find("BATES"),
            std::string::npos);
  // pdfinfo -custom lists the custom info entries. The vkmt_bates key must be gone, but the
  // sample's own "Undo fixture" entry must remain.
  const ToolRun info = run_tool("pdfinfo", {"-custom", sample.file.string()});
  EXPECT_EQ(info.exit_code, 0);
  EXPECT_EQ(info.output.find("vkmt_bates"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Undo fixture"), std::string::npos) << info.output;
  EXPECT_EQ(qpdf_page_labels(sample.file), qpdf_page_labels(sample.original));
  expect_looks_like(sample.file, sample.original);
  // The Numerel record has to be gone from the catalog's PieceInfo and from the PieceInfo of every
  // page.
  EXPECT_EQ(
      run_tool("/usr/bin/python3", {"-c",
                                    "import pikepdf, sys\n"
                                    "d = pikepdf.open(sys.argv[1])\n"
                                    "print('Numerel' in d.Root.PieceInfo, any('/PieceInfo' in "
                                    "p.obj and 'Numerel' in p.obj.PieceInfo for p in d.pages))",
                                    sample.file.string()})
          .output,
      "False False\n");

  // A second undo finds no record, fails with NoUndoHistory and leaves the bytes as the first undo
  // wrote them.
  const auto again = undo(sample.file);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code(), numerel::NoUndoHistory);
  EXPECT_EQ(read_file(sample.file), undone);
}

// The record keeps the labels from before a stamp only when there were labels then.
TEST(UndoFromPrivateData, PageLabelsComeBackAsTheyWereBeforeTheStamps) {
  // Each case gives whether the sample had labels, the labels the stamp sets, and extra qpdf
  // options. The last case moves the objects into object streams before the undo.
  const struct {
    const char* name;
    bool own_labels;
    std::vector<std::string> stamped_labels;
    std::vector<std::string> rewrite;
  } cases[] = {
      {"own labels, stamp without labels", true, {}, {}},
      {"own labels, stamp with labels", true, {"X1", "X2", "X3"}, {}},
      {"no labels, stamp with labels", false, {"X1", "X2", "X3"}, {}},
      {"objects in object streams", true, {"X1", "X2", "X3"}, {"--object-streams=generate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample(c.own_labels);
    stamp_like(sample.file,
               {.text = "BATES0001", .dodge = false, .labels = c.stamped_labels, .new_name = ""});
    rewrite_with_qpdf(sample.file, c.rewrite);
    const auto reply = undo(sample.file);
    ASSERT_TRUE(reply) << reply.error().text();
    // With an empty new_name the stamp did not rename the file, so the reply names no new path.
    EXPECT_FALSE(reply->has_new_file_path());
    EXPECT_EQ(qpdf_page_labels(sample.file), qpdf_page_labels(sample.original));
    EXPECT_TRUE(qpdf_checks_clean(sample.file));
    expect_looks_like(sample.file, sample.original);
  }
}

// The one page, object 3, whose parent is the page tree at object 2.
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";

// A three-object PDF: catalog, page tree and page, with catalog_entries spliced into the catalog.
// The references 2 0 R and 3 0 R assume that pdf_of_objects numbers the objects from 1 in the
// given order.
std::string with_record(const std::string& catalog_entries) {
  return pdf_of_objects({"<< /Type /Catalog /Pages 2 0 R " + catalog_entries + " >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage});
}

// Records that are missing, of the wrong type or behind a missing object give NoUndoHistory.
// Catalogs without pages and files that are not a PDF give Corrupt. In every case the bytes stay
// unchanged.
TEST(UndoFromPrivateData, FilesWithoutARecordOrWithABrokenOneAreLeftAlone) {
  const struct {
    const char* name;
    std::string pdf;
    numerel::ErrorCode code;
  } cases[] = {
      {"never stamped", simple_pdf(2), numerel::NoUndoHistory},
      {"record is an array", with_record("/PieceInfo << /Numerel [1 2] >>"),
       numerel::NoUndoHistory},
      {"record behind a missing object", with_record("/PieceInfo << /Numerel 40 0 R >>"),
       numerel::NoUndoHistory},
      {"catalog without pages",
       pdf_of_objects({"<< /Type /Catalog /PieceInfo << /Numerel << /Fonts [] >> >> >>"}),
       numerel::Corrupt},
      {"no PDF at all", "%PDF-1.4\nnothing else\n", numerel::Corrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "doc.pdf", c.pdf);
    const auto reply = undo(dir / "doc.pdf");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code(), c.code) << reply.error().text();
    EXPECT_EQ(read_file(dir / "doc.pdf"), c.pdf);
    // Only doc.pdf remains in the folder, so a failed undo leaves no copy or backup behind.
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"doc.pdf"});
  }
}

// The recorded name is a PDF string, literal or hexadecimal. It is accepted only as a single
// plain, unused name in the same folder. The file's own name is accepted, but nothing is renamed.
TEST(UndoFromPrivateData, TheRecordedNameMustBeOneFreePlainNameInTheFilesFolder) {
  const struct {
    const char* name;
    std::string recorded;                 // as written in the file
    std::optional<std::string> restored;  // else refused
  } cases[] = {
      {"plain name", "(before.pdf)", "before.pdf"},
      {"hexadecimal string", "<6265666f72652e706466>", "before.pdf"},
      {"the file's own name", "(doc.pdf)", std::nullopt},
      {"parent folder", "(../outside.pdf)", std::nullopt},
      {"absolute path", "(/tmp/undo-absolute-target.pdf)", std::nullopt},
      {"folder part", "(sub/inner.pdf)", std::nullopt},
      {"empty", "()", std::nullopt},
      {"taken", "(taken.pdf)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir outer;
    const fs::path dir = outer / "documents";
    fs::create_directories(dir / "sub");
    write_file(dir / "taken.pdf", "another document");
    const std::string pdf =
        with_record("/PieceInfo << /Numerel << /FileName " + c.recorded + " >> >>");
    write_file(dir / "doc.pdf", pdf);

    const auto reply = undo(dir / "doc.pdf");
    if (c.restored) {
      ASSERT_TRUE(reply) << reply.error().text();
      EXPECT_EQ(new_path_of(*reply), dir / *c.restored);
      EXPECT_FALSE(fs::exists(dir / "doc.pdf"));
      EXPECT_TRUE(qpdf_checks_clean(dir / *c.restored));
    } else if (std::string_view(c.name) == "the file's own name") {
      ASSERT_TRUE(reply) << reply.error().text();
      EXPECT_FALSE(reply->has_new_file_path());
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(read_file(dir / "doc.pdf"), pdf);
    }
    EXPECT_EQ(read_file(dir / "taken.pdf"), "another document");
    EXPECT_TRUE(folder_listing(dir / "sub").empty());
    // Nothing may be created beside the documents folder or at the absolute target.
    EXPECT_EQ(folder_listing(outer.path()), std::vector<std::string>{"documents"});
    EXPECT_FALSE(fs::exists("/tmp/undo-absolute-target.pdf"));
  }
}

TEST(UndoFromPrivateData, AnEncryptedDocumentIsRefused) {
  Sample sample(false);
  // The stamp uses default options: no dodge, no labels and no rename.
  stamp_like(sample.file, {});
  const fs::path encrypted = sample.dir / "encrypted.pdf";
  // qpdf encrypts with an empty user password, the owner password "owner" and 256-bit keys, so the
  // file opens without a password but is still encrypted.
  ASSERT_EQ(run_tool("qpdf", {"--encrypt", "", "owner", "256", "--", sample.file.string(),
                              encrypted.string()})
                .exit_code,
            0);
  const std::string before = read_file(encrypted);
  const auto reply = undo(encrypted);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code(), numerel::Encrypted);
  EXPECT_EQ(read_file(encrypted), before);
}

// Runs as another user in its own process and reports through the exit status. 0 means success; a
// failure gives 10 plus the error code, which keeps even a code of 0 apart from success.
int undo_as_unprivileged(const char* file) {
  const auto reply = undo(file);
  return reply ? 0 : 10 + static_cast<int>(reply.error().code());
}

// An update cannot be appended to a file that may not be written, nor may a copy replace it.
TEST(UndoFromPrivateData, AReadOnlyFileFailsWithPermissionAndStaysAsItWas) {
  Sample sample(false);
  stamp_like(sample.file, {});
  rewrite_with_qpdf(sample.file);
  const std::string before = read_file(sample.file);
  ASSERT_EQ(::chmod(sample.file.c_str(), 0444), 0);
  const auto listing = folder_listing(sample.dir.path());
  const auto status = as_other_user(sample.dir.path(), undo_as_unprivileged, sample.file.c_str());
  // An empty status means the undo could not be run as another user.
  if (!status) GTEST_SKIP() << "needs an unprivileged user to make a file read-only";
  EXPECT_EQ(*status, 10 + numerel::Permission);
  EXPECT_EQ(read_file(sample.file), before);
  EXPECT_EQ(folder_listing(sample.dir.path()), listing);
}

// Only codes 0 to 255 exist in a simple font; the stamp fonts have no /FirstChar or /LastChar.
TEST(BlankFontEncoding, EveryCodeOfTheFontDrawsASpace) {
  // first is the number expected at the head of /Differences, and spaces is how many /space names
  // follow it. For example, /FirstChar 32 /LastChar 126 gives 32 and 126 − 32 + 1 = 95 spaces. A
  // /LastChar of 4000000000 is cut to 255, which gives 255 − 250 + 1 = 6. A reversed range gives
  // just [200]. Values that are not numbers count as absent, which gives 0 and 256. The last two
  // cases are not fonts.
  const struct {
    const char* font;
    std::optional<double> first;  // nullopt: the object is left alone
    std::size_t spaces;
  } cases[] = {
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", 0, 256},
      {"<< /Type /Font /FirstChar 32 /LastChar 126 >>", 32, 95},
      {"<< /Type /Font /FirstChar 200 /LastChar 100 >>", 200, 0},
      {"<< /Type /Font /FirstChar 250 /LastChar 4000000000 >>", 250, 6},
      {"<< /Type /Font /FirstChar 3 0 R /LastChar (x) >>", 0, 256},
      {"<< /Subtype /TrueType /Encoding /WinAnsiEncoding >>", 0, 256},
      {"<< /Type /Page /MediaBox [0 0 1 1] >>", std::nullopt, 0},
      {"[1 2 3]", std::nullopt, 0},
  };
  // The target document is a minimal PDF. The font comes from its own one-object PDF as object 1
  // 0.
  const std::string pdf = with_record("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    auto document =
        cos::Document::load(std::make_unique<cos::MemoryReadWriteSeek>(pdf), "memory.pdf");
    ASSERT_TRUE(document);
    const std::string object_text = pdf_of_objects({c.font});
    auto holder =
        cos::Document::load(std::make_unique<cos::MemoryReadWriteSeek>(object_text), "font.pdf");
    ASSERT_TRUE(holder);
    auto font = holder->get_object({1, 0});
    ASSERT_TRUE(font);
    // A copy to show that objects that are not fonts come through unchanged.
    const cos::Object before = *font;
    server::blank_font_encoding(*document, *font);
    if (!c.first) {
      EXPECT_EQ(*font, before);
      continue;
    }
    const cos::Object* encoding = font->as_dictionary()->get("Encoding");
    ASSERT_NE(encoding, nullptr);
    ASSERT_TRUE(encoding->as_dictionary());
    EXPECT_TRUE(encoding->as_dictionary()->get("Type")->is_name("Encoding"));
    EXPECT_FALSE(encoding->as_dictionary()->contains("BaseEncoding"));
    const cos::Array* differences = encoding->as_dictionary()->get("Differences")->as_array();
    ASSERT_NE(differences, nullptr);
    // One more entry than spaces, because the first entry is the starting code.
    ASSERT_EQ(differences->size(), c.spaces + 1);
    EXPECT_EQ((*differences)[0].as_number(), *c.first);
    for (std::size_t i = 1; i < differences->size(); ++i)
      EXPECT_TRUE((*differences)[i].is_name("space"));
  }
}

}  // namespace
}  // namespace numerengine::testing
