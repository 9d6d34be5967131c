// Stamping documents in process, judged by pdftotext, qpdf and pikepdf on the saved file:
// which pages get which stamp, the document information, the font record, the resources a
// stamped page refers to, and everything a dodge moves and records.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "engine_fixtures.hpp"
#include "pdf/matrix.hpp"
#include "server/pending_save.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace pdf = quirepdf::pdf;

// Every number in a text, in order ("[1.0, 0.5]", "q\n1 0 0 1 5 5 cm" ...).
std::vector<double> numbers_in(const std::string& text) {
  // Walks the C string one character at a time until its terminating NUL, so the loop needs no
  // length.
  std::vector<double> numbers;
  const char* at = text.c_str();
  while (*at != '\0') {
    char* end = nullptr;
    const double value = std::strtod(at, &end);
    // strtod skips leading whitespace and also accepts words such as "inf", so a parse counts only
    // when it starts on a digit, sign or dot. In "[1.0, 0.5]", the space before 0.5 is stepped
    // over and 0.5 is read on the next pass, once. The unsigned char cast keeps isdigit defined
    // for bytes above 127.
    const bool number_start =
        std::isdigit(static_cast<unsigned char>(*at)) || *at == '-' || *at == '.' || *at == '+';
    // end == at means strtod read nothing, as for a lone '-' or a '.' before a letter; such
    // characters fall through to the single-step branch.
    if (end != at && number_start) {
      numbers.push_back(value);
      at = end;
    } else {
      // Any other character, such as '[', ',', 'q' or the letters of "cm", is skipped one at a
      // time.
      ++at;
    }
  }
  // For "q\n1 0 0 1 5 5 cm" this yields 1 0 0 1 5 5, and the operators contribute nothing.
  return numbers;
}

// Takes six consecutive numbers from index `from` as a b c d e f, the operand order of a PDF "cm"
// or /Matrix array.
pdf::Matrix matrix_of(const std::vector<double>& n, std::size_t from = 0) {
  // Too few numbers records a test failure but still returns a default-constructed matrix, so the
  // caller's later checks run and fail visibly rather than crash.
  if (n.size() < from + 6) {
    ADD_FAILURE() << "no matrix among " << n.size() << " numbers";
    // The braces value-initialise the six components, which is what the checks after a failed read
    // compare against.
    return {};
  }
  // Indexing is safe here because the size check above guarantees n[from + 5] exists.
  return {n[from], n[from + 1], n[from + 2], n[from + 3], n[from + 4], n[from + 5]};
}

// Compares all six components against the identity, because a product that is only close on some
// of them would still displace content.
void expect_identity(const pdf::Matrix& m) {
  // The matrices come from decimal text written into the saved file, so their products are near
  // the identity rather than exactly equal to it.
  constexpr double kTolerance = 1e-4;
  EXPECT_NEAR(m.a, 1, kTolerance);
  EXPECT_NEAR(m.b, 0, kTolerance);
  EXPECT_NEAR(m.c, 0, kTolerance);
  EXPECT_NEAR(m.d, 1, kTolerance);
  EXPECT_NEAR(m.e, 0, kTolerance);
  EXPECT_NEAR(m.f, 0, kTolerance);
}

// The decoded bytes of the page's content stream number `index` (negative: from the end).
std::string content_of(const std::filesystem::path& file, int page, int index) {
  // Builds a Python expression for pikepdf. latin-1 maps every byte to one character, so binary
  // operators survive decoding. A negative index counts from the end by Python's indexing rules.
  return pikepdf_value(file, "pdf.pages[" + std::to_string(page) + "].obj.Contents[" +
                                 std::to_string(index) + "].read_bytes().decode('latin-1')");
}

// Each test gets a fresh temporary directory. write() places the given bytes under it and returns
// the path, so cases that reuse a name overwrite the previous file.
class StampDocument : public ::testing::Test {
 protected:
  // Returns the full path so the test can pass it straight to a stamp request and to the checking
  // tools.
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    write_file(path, bytes);
    return path;
  }
  // Everything a test writes lands in this directory.
  TempDir dir;
};

// Seven specs on a five-page document stamp pages 1 to 5 and drop specs 6 and 7, so the stamped
// count is min(specs, pages).
TEST_F(StampDocument, SpecsStampThePagesInOrderWhileTheyLast) {
  const struct {
    int specs;
    unsigned stamped;
  } cases[] = {{3, 3}, {5, 5}, {7, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.specs);
    // A fresh copy per case, so a case never sees the stamps of the one before it.
    const auto file = write("specs.pdf", five_page_sample(false));
    std::vector<numerel::StampSpec> specs;
    for (int i = 1; i <= c.specs; ++i)
      specs.push_back(stamp_spec(fmt::format("BATES{:04}", i), numerel::BottomRight));
    const numerel::StampResponse response = stamp_and_save(stamp_request(file, specs));
    // The document still has five pages in every case.
    EXPECT_EQ(response.page_count(), 5u);
    EXPECT_EQ(response.page_stamped_count(), c.stamped);
    // No labels were asked for, so no page is renamed.
    EXPECT_EQ(response.page_renamed_count(), 0u);
    EXPECT_TRUE(qpdf_checks_clean(file));
    for (int page = 1; page <= 5; ++page) {
      const std::string text = page_text(file, page);
      // The page's own text must survive alongside the stamp.
      EXPECT_NE(text.find(fmt::format("Original page {}", page)), std::string::npos) << text;
      for (int i = 1; i <= c.specs; ++i) {
        const bool shown = text.find(fmt::format("BATES{:04}", i)) != std::string::npos;
        // Stamp i may appear only on page i. Spec order maps onto page order, and no stamp leaks
        // onto another page.
        EXPECT_EQ(shown, i == page) << "stamp " << i << " on page " << page;
      }
    }
  }
}

TEST_F(StampDocument, LabelsAloneTakeThePageCountFromThePageTree) {
  // The root states 7 pages while it holds 3: the count is read, not counted.
  const auto file = write("labels.pdf", pdf_with_count(3, "7"));
  std::vector<std::string> labels;
  for (int i = 1; i <= 10; ++i) labels.push_back(fmt::format("L-{}", i));
  // Ten labels against a stated count of 7: only seven are applied and the last three are dropped.
  const numerel::StampResponse response = stamp_and_save(stamp_request(file, {}, labels));
  EXPECT_EQ(response.page_count(), 7u);
  EXPECT_EQ(response.page_stamped_count(), 0u);
  EXPECT_EQ(response.page_renamed_count(), 7u);
  // /Nums alternates a page index and a label dictionary, so seven labelled pages give 14 entries.
  EXPECT_EQ(pikepdf_value(file, "len(pdf.Root.PageLabels.Nums)"), "14");
  // A labels-only request writes no stamp, so no font record is made in the catalogue.
  EXPECT_EQ(pikepdf_value(file, "'/PieceInfo' in pdf.Root"), "False") << "no font was recorded";
  // The modification date is written even when only labels change.
  EXPECT_EQ(pikepdf_value(file, "'/ModDate' in pdf.docinfo"), "True");
}

TEST_F(StampDocument, DocumentInformationGetsTheDateAndTheBatesRange) {
  const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  const struct {
    const char* name;
    std::string pdf;
    const char* begin;
    const char* end;
    // kept is compared after dropping its leading slash, because entry() adds its own.
    const char* kept;  // an entry of the old information that must stay, or ""
  } cases[] = {
      {"no info", pdf_of_objects({catalog, pages, page}), "ABC-0001", "ABC-0009", ""},
      {"referenced", pdf_of_objects({catalog, pages, page, "<< /Title (Kept) >>"}, "/Info 4 0 R"),
       "ABC-0001", "", "/Title"},
      {"direct", pdf_of_objects({catalog, pages, page}, "/Info << /Author (Kept) >>"), "",
       "ABC-0009", "/Author"},
      {"not a dictionary", pdf_of_objects({catalog, pages, page, "[1 2 3]"}, "/Info 4 0 R"), "", "",
       ""},
  };
  // "D:" then 14 digits for the year through the second, then a signed hour and minute offset,
  // each followed by an apostrophe.
  const std::regex date_form(R"(D:\d{14}[+-]\d\d'\d\d')");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = write("info.pdf", c.pdf);
    numerel::StampRequest request = stamp_request(file, {stamp_spec("X", numerel::TopLeft)});
    // An empty string leaves that Bates entry out of the information, as the "-" expectations
    // below show.
    request.set_vkmt_bates_num_begin(c.begin);
    request.set_vkmt_bates_num_end(c.end);
    stamp_and_save(request);
    EXPECT_TRUE(qpdf_checks_clean(file));
    // Whether the old information was absent, referenced, direct, or not a dictionary at all, the
    // saved trailer's /Info is an indirect object.
    EXPECT_EQ(pikepdf_value(file, "pdf.trailer.Info.is_indirect"), "True");
    EXPECT_TRUE(std::regex_match(pikepdf_value(file, "str(pdf.docinfo.ModDate)"), date_form));
    const auto entry = [&](const char* key) {
      return pikepdf_value(file, std::string("str(pdf.docinfo.get('/") + key + "', '-'))");
    };
    // For the "no info" case, NumBegin is "ABC-0001". For "direct", begin is empty, so the key is
    // absent and the default "-" comes back.
    EXPECT_EQ(entry("vkmt_bates_NumBegin"), *c.begin ? c.begin : "-");
    EXPECT_EQ(entry("vkmt_bates_NumEnd"), *c.end ? c.end : "-");
    // PagesStamped is written only when at least one end of the Bates range is given. Here one
    // page was stamped, so it reads "1".
    EXPECT_EQ(entry("vkmt_bates_PagesStamped"), *c.begin || *c.end ? "1" : "-");
    if (*c.kept) {
      // c.kept + 1 turns "/Title" into "Title", which entry() prefixes with "/" again.
      EXPECT_EQ(entry(c.kept + 1), "Kept");
    }
  }
}

TEST_F(StampDocument, RefusalsNameTheirCause) {
  const auto pdf = write("doc.pdf", five_page_sample(false));
  // A copy encrypted with AES-256, user password "u" and owner password "o", so qpdf and the
  // engine both see it as encrypted.
  qpdf_rewrite(five_page_sample(false), {"--encrypt", "u", "o", "256", "--"}, dir / "locked.pdf");
  // Valid PDF bytes behind a ".bak" name: the refusal below comes from the name, not the content.
  write_file(dir / "doc.pdf.bak", five_page_sample(false));
  // A single spec, so every refusal other than "nothing to do" cannot blame an empty request.
  const auto one_spec = std::vector{stamp_spec("X", numerel::BottomCenter)};
  const struct {
    const char* name;
    numerel::StampRequest request;
    numerel::ErrorCode code;
    // A non-empty explanation must be the only note, with exactly this text.
    const char* explanation;  // the note "explanation", or "" for none
  } cases[] = {
      {"nothing to do", stamp_request(pdf, {}), numerel::BadRequest,
       "labels and stamp both empty: nothing to do"},
      {"unknown font", stamp_request(pdf, one_spec, {}, "Arial"), numerel::BadRequest,
       "Arial is not one of the 14 predefined PDF fonts."},
      {"font in other case", stamp_request(pdf, one_spec, {}, "helvetica"), numerel::BadRequest,
       "helvetica is not one of the 14 predefined PDF fonts."},
      {"encrypted", stamp_request(dir / "locked.pdf", one_spec), numerel::Encrypted, ""},
      {"missing", stamp_request(dir / "missing.pdf", one_spec), numerel::NotFound, ""},
      {"backup name", stamp_request(dir / "doc.pdf.bak", one_spec), numerel::UnknownFileFormat, ""},
      {"no path", stamp_request("", one_spec), numerel::UnknownFileFormat, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // stamp() is called without saving, so a refusal here can be checked without anything written.
    auto stamped = stamp(c.request);
    ASSERT_FALSE(stamped);
    EXPECT_EQ(stamped.error().code(), c.code);
    const auto& notes = stamped.error().message().notes();
    // Font names are matched case-sensitively: "helvetica" is refused just as "Arial" is.
    if (*c.explanation) {
      EXPECT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes.count("explanation") ? notes.at("explanation") : "", c.explanation);
    } else if (c.code != numerel::NotFound) {
      EXPECT_TRUE(notes.empty());
    }
  }
  // After all seven refusals, the document on disk is byte-for-byte what was written.
  EXPECT_EQ(read_file(pdf), five_page_sample(false));
}

TEST_F(StampDocument, TheExtensionChoosesTheRoadInAnyCase) {
  // XDG_DATA_HOME is pointed into the temporary directory while data_home is in scope.
  ScopedEnv data_home("XDG_DATA_HOME", (dir / "data").string());
  // An upper-case ".PDF" extension must still take the PDF road.
  write_file(dir / "upper.PDF", pdf_with_count(2, "2"));
  // A 60 by 40 white image saved under an upper-case ".JPEG" extension.
  make_image({"-size", "60x40", "xc:white"}, dir / "photo.JPEG");
  const auto one_spec = std::vector{stamp_spec("ROAD", numerel::BottomCenter)};

  auto pdf = stamp(stamp_request(dir / "upper.PDF", one_spec));
  ASSERT_TRUE(pdf) << pdf.error().text();
  // The unsaved result holds a PDF pending save, and the response already reports the two pages.
  EXPECT_TRUE(std::holds_alternative<server::PendingSave::Pdf>(pdf->pending_save.value));
  EXPECT_EQ(pdf->response.page_count(), 2u);

  auto image = stamp(stamp_request(dir / "photo.JPEG", one_spec));
  ASSERT_TRUE(image) << image.error().text();
  EXPECT_TRUE(std::holds_alternative<server::PendingSave::Image>(image->pending_save.value));
  // An image counts as one page and takes the one spec.
  EXPECT_EQ(image->response.page_stamped_count(), 1u);
}

// A root with resources by reference (pages 1 and 2 inherit them) and an inner node with direct
// resources (page 3 inherits those).
std::string resources_sample() {
  // Objects are numbered in list order: 1 catalogue, 2 root, 3 and 4 its pages, 5 an inner node, 6
  // that node's page, 7 a null placeholder, and 8 the shared resources the root refers to.
  return pdf_of_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 300]"
      " /Resources 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 1"
      " /Resources << /ProcSet [/PDF] >> >>",
      "<< /Type /Page /Parent 5 0 R >>",
      "null",
      "<< /ProcSet [/PDF /Text] >>",
  });
}

TEST_F(StampDocument, StampedPagesReferToTheFontThroughTheirResources) {
  const auto file = write("resources.pdf", resources_sample());
  stamp_and_save(
      stamp_request(file, {stamp_spec("A", numerel::TopLeft), stamp_spec("B", numerel::TopLeft),
                           stamp_spec("C", numerel::TopLeft)}));
  EXPECT_TRUE(qpdf_checks_clean(file));
  // Pages 1 and 2 refer to the root's resources themselves, which gained the font; the nodes
  // keep theirs. (qpdf shows the objects as saved; pikepdf would push inherited ones down.)
  const auto object = [&](int number) {
    // qpdf prints the object as stored, without pushing inherited entries down, so these checks
    // see where each /Resources really sits.
    return run_checked({"qpdf", "--show-object=" + std::to_string(number), file.string()}).out;
  };
  // Pages 3 and 4 now name object 8 themselves, while the root keeps its own reference to it.
  EXPECT_NE(object(3).find("/Resources 8 0 R"), std::string::npos) << object(3);
  EXPECT_NE(object(4).find("/Resources 8 0 R"), std::string::npos) << object(4);
  EXPECT_NE(object(2).find("/Resources 8 0 R"), std::string::npos) << object(2);
  // The inner node's direct resources are untouched.
  EXPECT_NE(object(5).find("/Resources << /ProcSet [ /PDF ] >>"), std::string::npos) << object(5);
  const std::string font_names = pikepdf_value(file, "sorted(pdf.get_object(8, 0).Font.keys())");
  // Exactly one font was added to object 8, under a name of "/NMV" followed by ten lower-case
  // letters or digits.
  EXPECT_TRUE(std::regex_match(font_names, std::regex(R"(\['/NMV[a-z0-9]{10}'\])"))) << font_names;
  EXPECT_EQ(
      pikepdf_value(file, "pdf.get_object(8, 0).Font[" + font_names.substr(1, 16) + "].BaseFont"),
      "/Helvetica");
  // Page 3's inherited direct resources became an object of its own; the node keeps its own.
  EXPECT_EQ(pikepdf_value(file, "pdf.pages[2].obj.Resources.is_indirect"), "True");
  // Page 3 now holds its own copy of the inherited /ProcSet plus the new /Font.
  EXPECT_EQ(pikepdf_value(file, "sorted(pdf.pages[2].obj.Resources.keys())"),
            "['/Font', '/ProcSet']");
  // Page 3 got the third spec, "C".
  EXPECT_NE(page_text(file, 3).find('C'), std::string::npos);
}

TEST_F(StampDocument, PageWithoutAnyResourcesGetsADirectDictionary) {
  const auto file = write("bare.pdf", pdf_of_objects({
                                          "<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
                                      }));
  stamp_and_save(stamp_request(file, {stamp_spec("BARE1", numerel::TopCenter)}));
  EXPECT_TRUE(qpdf_checks_clean(file));
  // A page with no resources anywhere in its tree gets a direct dictionary, not a new object.
  EXPECT_EQ(pikepdf_value(file, "pdf.pages[0].obj.Resources.is_indirect"), "False");
  // That dictionary holds only the font.
  EXPECT_EQ(pikepdf_value(file, "list(pdf.pages[0].obj.Resources.keys())"), "['/Font']");
  EXPECT_NE(page_text(file, 1).find("BARE1"), std::string::npos);
}

TEST_F(StampDocument, WithoutDodgeNothingButContentAndFontChange) {
  const auto file = write("plain.pdf", five_page_sample(false));
  std::vector<numerel::StampSpec> specs;
  // Five plain stamps with no dodge.
  for (int i = 0; i < 5; ++i) specs.push_back(stamp_spec("P", numerel::BottomLeft));
  stamp_and_save(stamp_request(file, specs));
  // Without a dodge, no page gains a /PieceInfo or /LastModified entry.
  EXPECT_EQ(pikepdf_value(file,
                          "[('/PieceInfo' in p.obj, '/LastModified' in p.obj) "
                          "for p in pdf.pages]"),
            "[(False, False), (False, False), (False, False), (False, False), (False, False)]");
  // Page 5's annotation keeps its rectangle, because nothing moved.
  EXPECT_EQ(pikepdf_value(file, "[float(v) for v in pdf.pages[4].obj.Annots[0].Rect]"),
            "[150.0, 150.0, 250.0, 250.0]");
  // The stamp alone, in its own graphics state after the page's content in another.
  EXPECT_EQ(content_of(file, 0, 0), "q\n");
  // The last stream closes that state, opens a fresh one, sets black fill and stroke, and then
  // starts the stamp's numbers. That is 14 characters: newline, "Q q", newline, "0 g 0 G",
  // newline, "1".
  EXPECT_EQ(content_of(file, 0, -1).substr(0, 14), "\nQ q\n0 g 0 G\n1");
}

// Content that cannot be decoded may leave any graphics state open: the stamp is refused
// rather than drawn in it, and nothing waits to be saved.
TEST_F(StampDocument, APageWhoseContentCannotBeDecodedIsRefused) {
  // The expected code depends on the filter: DCT-encoded content is reported as Unimplemented, and
  // a Flate stream that fails to inflate as Corrupt.
  const struct {
    const char* filter;
    numerel::ErrorCode code;
  } cases[] = {
      {"/DCTDecode", numerel::Unimplemented},
      {"/FlateDecode", numerel::Corrupt},  // "q q" is no zlib data
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    // Object 4 is the page's only content stream: three bytes "q q" behind the filter.
    const std::string original = pdf_of_objects({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>",
        fmt::format("<</Length 3/Filter{}>>\nstream\nq q\nendstream", c.filter),
    });
    const auto file = write("content.pdf", original);
    auto stamped = stamp(stamp_request(file, {stamp_spec("X", numerel::BottomLeft)}));
    ASSERT_FALSE(stamped);
    EXPECT_EQ(stamped.error().code(), c.code);
    // The message names the stream by its reference, 4 0 R.
    EXPECT_NE(stamped.error().message().notes().at("message").find(
                  "the page's content stream 4 0 R cannot be read for its graphics states"),
              std::string::npos);
    // Nothing was written, so the file is unchanged.
    EXPECT_EQ(read_file(file), original);
  }
}

// A blank page whose content stream is empty but names a filter, as pikepdf and qpdf write
// one, alone and between two pages that draw: stamped like any page, clean in qpdf, and each
// page shows its own number in pdftotext.
TEST_F(StampDocument, ABlankPageWithAnEmptyFilteredStreamIsStamped) {
  // A zero-length stream with a Flate filter: there is nothing to inflate.
  const std::string blank = "<</Length 0/Filter/FlateDecode>>\nstream\n\nendstream";
  // A page that draws and restores its own state.
  const std::string drawn = stream_body("", "q 0 0 10 10 re f Q");
  const struct {
    const char* name;
    std::vector<std::string> contents;  // each page's content stream
  } cases[] = {
      {"alone", {blank}},
      {"in the middle of three", {drawn, blank, drawn}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pages = static_cast<int>(c.contents.size());
    std::string kids;
    // Page i is object 3 + 2i and its content is 4 + 2i. For three pages the kids are "3 0 R 5 0 R
    // 7 0 R ".
    for (int i = 0; i < pages; ++i) kids += fmt::format("{} 0 R ", 3 + 2 * i);
    std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>",
                                        fmt::format("<</Type/Pages/Kids[{}]/Count {}>>", kids,
                                                    pages)};
    for (int i = 0; i < pages; ++i) {
      objects.push_back(fmt::format(
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents {} 0 R>>", 4 + 2 * i));
      objects.push_back(c.contents[static_cast<std::size_t>(i)]);
    }
    const auto file = write("blank.pdf", pdf_of_objects(objects));
    // The fixture itself must be clean, so any later complaint comes from stamping.
    ASSERT_TRUE(qpdf_checks_clean(file));
    std::vector<numerel::StampSpec> specs;
    for (int i = 0; i < pages; ++i)
      specs.push_back(stamp_spec(fmt::format("BATES{}", i + 1), numerel::BottomLeft));
    stamp_and_save(stamp_request(file, specs));
    EXPECT_TRUE(qpdf_checks_clean(file));
    // Each page shows its own number, so the blank page neither lost its stamp nor took a
    // neighbour's.
    for (int i = 1; i <= pages; ++i)
      EXPECT_NE(page_text(file, i).find(fmt::format("BATES{}", i)), std::string::npos) << i;
  }
}

// What qpdf reads for the entry /N of object 3: its JSON text, and the warnings it gave.
struct QpdfReading {
  // The JSON text of /N, or empty when qpdf printed none.
  std::string json;
  // qpdf's stderr, kept so refusals and warnings can be compared before and after.
  std::string warnings;
};
QpdfReading qpdf_reads_n(const std::filesystem::path& file) {
  // --json=2 with --json-object=3 prints only object 3, the page dictionary.
  const CheckedRun run = run_checked({"qpdf", "--json=2", "--json-object=3", file.string()});
  QpdfReading reading{"", run.err};
  const std::string key = "\"/N\": ";
  if (const auto at = run.out.find(key); at != std::string::npos) {
    const std::size_t from = at + key.size();
    // Takes the text after "/N": up to the next comma or newline. From "/N": 1.5, it keeps 1.5.
    reading.json = run.out.substr(from, run.out.find_first_of(",\n", from) - from);
  }
  return reading;
}

// Numbers in a stamped page's dictionary read back in qpdf as they read in the original:
// integers exactly, beyond 64 bits as the text they were written in, reals by value.
TEST_F(StampDocument, NumbersOfAStampedPageReadBackAsWritten) {
  const struct {
    const char* text;
    // differs is null when qpdf should read the same value before and after.
    const char* differs;  // what qpdf reads where the original is not PDF syntax, or null
  } cases[] = {
      {"0", nullptr},
      {"-0", nullptr},
      {"9007199254740993", nullptr},
      {"9223372036854775807", nullptr},
      {"-9223372036854775808", nullptr},
      {"9223372036854775808", nullptr},
      {"-9223372036854775809", nullptr},
      {"99999999999999999999", nullptr},
      {"11111111111111111111111111111111111111111111111111111111111111111", nullptr},
      {"123456789012345678901234567890.5", nullptr},
      {"-0.1000000000000000055511151231257827", nullptr},
      {"1.5", nullptr},
      {".5", nullptr},
      {"-.002", nullptr},
      {"3.14159265358979", nullptr},
      // qpdf takes it for a string; this reader, for the number it spells.
      {"1e3", "1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string original = pdf_of_objects({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        fmt::format("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/N {}>>", c.text),
    });
    const auto file = write("numbers.pdf", original);
    const QpdfReading before = qpdf_reads_n(file);
    stamp_and_save(stamp_request(file, {stamp_spec("N", numerel::BottomLeft)}));
    // The stamp must have rewritten the file, or the comparison below would be vacuous.
    ASSERT_NE(read_file(file), original);
    const QpdfReading after = qpdf_reads_n(file);
    if (c.differs != nullptr) {
      // "1e3" is stored as 1000, which qpdf then reads as a number.
      EXPECT_EQ(after.json, c.differs);
    } else if (before.json.empty()) {
      // Beyond 64 bits qpdf reads no object at all, and names the text it could not take.
      const std::string refusal = fmt::format("converting {} to 64-bit integer", c.text);
      // Both readings must carry the same warning naming the original text, so the value was
      // written back digit for digit.
      EXPECT_NE(before.warnings.find(refusal), std::string::npos) << before.warnings;
      EXPECT_NE(after.warnings.find(refusal), std::string::npos) << after.warnings;
    } else {
      // Otherwise qpdf reads the same JSON and gives no warnings.
      EXPECT_EQ(after.json, before.json);
      EXPECT_EQ(after.warnings, "");
    }
  }
}

TEST_F(StampDocument, DodgesComposeTheirUndoMatrix) {
  const auto file = write("dodge.pdf", five_page_sample(false));
  // Stamps all five pages with dodged "D" stamps and saves.
  const auto once = [&](numerel::Location location) {
    std::vector<numerel::StampSpec> specs;
    for (int i = 0; i < 5; ++i) specs.push_back(stamp_spec("D", location, true));
    stamp_and_save(stamp_request(file, specs));
    EXPECT_TRUE(qpdf_checks_clean(file));
  };
  // Two dodging requests on the same file; the second wraps the result of the first.
  once(numerel::BottomCenter);
  once(numerel::TopRight);
  // The document date after the second save, which both page records must match.
  const auto date = pikepdf_value(file, "str(pdf.docinfo.ModDate)");

  for (int page = 0; page < 5; ++page) {
    SCOPED_TRACE(page);
    const std::string p = "pdf.pages[" + std::to_string(page) + "].obj";
    // Contents: [front 2, front 1, the page's own, back 1, back 2].
    const pdf::Matrix second = matrix_of(numbers_in(content_of(file, page, 0)));
    const pdf::Matrix first = matrix_of(numbers_in(content_of(file, page, 1)));
    // The recorded undo matrix lives in the page's /PieceInfo under Numerel.Private.
    const pdf::Matrix undo = matrix_of(numbers_in(
        pikepdf_value(file, "[float(v) for v in " + p + ".PieceInfo.Numerel.Private.UndoMatrix]")));
    // The content is drawn under first × second; the undo matrix takes it back.
    expect_identity(pdf::Matrix::multiply(pdf::Matrix::multiply(first, second), undo));
    // The engine's own /LastModified record and the page's /LastModified both carry the latest
    // save's date.
    EXPECT_EQ(pikepdf_value(file, "str(" + p + ".PieceInfo.Numerel.LastModified)"), date);
    EXPECT_EQ(pikepdf_value(file, "str(" + p + ".LastModified)"), date);
  }

  // The annotation's rectangle moved with the content of its page, through both dodges.
  const pdf::Matrix second = matrix_of(numbers_in(content_of(file, 4, 0)));
  const pdf::Matrix first = matrix_of(numbers_in(content_of(file, 4, 1)));
  // The annotation's original rectangle pushed through both dodge matrices, to compare with what
  // was saved.
  const pdf::Rectangle moved =
      *pdf::Matrix::multiply(first, second).transform_rect({150, 150, 250, 250});
  const std::vector<double> rect =
      numbers_in(pikepdf_value(file, "[float(v) for v in pdf.pages[4].obj.Annots[0].Rect]"));
  // Four numbers: llx, lly, urx, ury.
  ASSERT_EQ(rect.size(), 4u);
  // The tolerance is looser than the identity check because rectangle corners are larger numbers
  // written as decimal text.
  EXPECT_NEAR(rect[0], moved.llx, 1e-3);
  EXPECT_NEAR(rect[1], moved.lly, 1e-3);
  EXPECT_NEAR(rect[2], moved.urx, 1e-3);
  EXPECT_NEAR(rect[3], moved.ury, 1e-3);
}

TEST_F(StampDocument, StampsSitInTheirCornerOfTheDisplayedPage) {
  constexpr double kDistance = 30;
  constexpr double kSize = 12;
  // Every named location is tried.
  const numerel::Location locations[] = {numerel::BottomCenter, numerel::TopLeft,
                                         numerel::TopCenter,    numerel::TopRight,
                                         numerel::BottomLeft,   numerel::BottomRight};
  for (const numerel::Location location : locations) {
    SCOPED_TRACE(numerel::Location_Name(location));
    const auto file = write("corners.pdf", five_page_sample(false));
    // Pages 2 to 4: turned by 90 and by 270 degrees, and cropped.
    std::vector<numerel::StampSpec> specs;
    // Only pages 1 to 4 are stamped; pages 2 to 4 are checked.
    for (int page = 1; page <= 4; ++page)
      specs.push_back(stamp_spec(fmt::format("CORNER{}", page), location, false, kSize, kDistance));
    stamp_and_save(stamp_request(file, specs));
    for (int page = 2; page <= 4; ++page) {
      SCOPED_TRACE(page);
      const WordBox box = word_box(file, page, fmt::format("CORNER{}", page));
      // A negative x_min means pdftotext found no such word.
      ASSERT_GE(box.x_min, 0) << "no stamp found";
      // pdftotext gives the size of the unturned page but coordinates on the turned one.
      const bool turned = page == 2 || page == 3;
      // On pages turned by a quarter turn, pdftotext's width and height are swapped relative to
      // the coordinates, so they are swapped back here.
      const double width = turned ? box.page_height : box.page_width;
      const double height = turned ? box.page_width : box.page_height;
      const double left = box.x_min;
      const double right = width - box.x_max;
      const double top = box.y_min;
      const double bottom = height - box.y_max;
      // Side checks: left or right edge at the distance, within 1.5 points. Centre locations need
      // equal margins on both sides.
      switch (location) {
        case numerel::TopLeft:
        case numerel::BottomLeft: EXPECT_NEAR(left, kDistance, 1.5); break;
        case numerel::TopRight:
        case numerel::BottomRight: EXPECT_NEAR(right, kDistance, 1.5); break;
        default: EXPECT_NEAR(left, right, 1.5);
      }
      const bool at_top = location == numerel::TopLeft || location == numerel::TopCenter ||
                          location == numerel::TopRight;
      // The word box includes ascent and descent. At the top, its upper edge lies from just inside
      // the distance to half a size below it. At the bottom, its lower edge lies from half a size
      // beyond the distance up to the distance itself.
      if (at_top) {
        EXPECT_GE(top, kDistance - 1);
        EXPECT_LE(top, kDistance + kSize / 2);
      } else {
        EXPECT_GE(bottom, kDistance - kSize / 2);
        EXPECT_LE(bottom, kDistance + 1);
      }
    }
  }
}

TEST_F(StampDocument, TheBandIsTheTextBlockAndTheDistance) {
  const struct {
    const char* text;
    int location;
    // The cases take a line of 12 and a distance of 20, so one line gives an edge of 32.
    double band_edge;  // where the content now ends at the bottom of a 612 x 792 page
  } cases[] = {
      {"ONE", numerel::BottomCenter, 12 + 20},
      {"ONE\nTWO", numerel::BottomCenter, 2 * 12 + 20},
      {"ONE\r\nTWO\rTHREE", numerel::BottomLeft, 3 * 12 + 20},
      {"ONE", 6, 12 + 20},  // unknown locations stamp at the bottom centre
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto file = write("band.pdf", pdf_with_count(1, "1"));
    stamp_and_save(stamp_request(
        file, {stamp_spec(c.text, static_cast<numerel::Location>(c.location), true)}));
    // The dodge matrix is the first content stream's cm.
    const pdf::Matrix dodge = matrix_of(numbers_in(content_of(file, 0, 0)));
    // f lifts the content by the band. For one line, f = 32.
    EXPECT_NEAR(dodge.f, c.band_edge, 1e-4);
    // d squeezes the content into what is left: (792 − 32) / 792 ≈ 0.9596.
    EXPECT_NEAR(dodge.d, (792 - c.band_edge) / 792, 1e-6);
  }
}

TEST_F(StampDocument, OutOfRangeLocationStampsWhereBottomCenterDoes) {
  // Stamps a fresh one-page file at the given raw location and returns the stamp's placement
  // matrix.
  const auto placement = [&](int location) {
    const auto file = write("where.pdf", pdf_with_count(1, "1"));
    stamp_and_save(
        stamp_request(file, {stamp_spec("WHERE", static_cast<numerel::Location>(location))}));
    const std::string back = content_of(file, 0, -1);
    // The back stream starts "Q q 0 g 0 G" and then the stamp's cm. Starting at index 2 skips the
    // two colour zeros and reads the six cm operands.
    return matrix_of(numbers_in(back.substr(0, back.find(" cm"))), 2);
  };
  EXPECT_EQ(placement(6), placement(numerel::BottomCenter));
  // 6 and 99 both fall outside the enumerated locations.
  EXPECT_EQ(placement(99), placement(numerel::BottomCenter));
  // Proves the comparison can tell locations apart.
  EXPECT_NE(placement(numerel::BottomLeft), placement(numerel::BottomCenter));
}

// Three pages that share resources with one tiling pattern; its matrix starts as a shift.
std::string pattern_sample() {
  // Pages 3 to 5 share resources object 6, whose pattern P1 is object 7 with the shift matrix.
  // Object 8, the content all three share, fills the page with the pattern.
  return pdf_of_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 400 300]"
      " /Resources 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
      "<< /Pattern << /P1 7 0 R >> >>",
      stream_body("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10"
                  " /YStep 10 /Resources << >> /Matrix [1 0 0 1 5 5]",
                  "0 0 5 5 re f"),
      stream_body("", "/Pattern cs /P1 scn 0 0 400 300 re f"),
  });
}

TEST_F(StampDocument, PatternsFollowTheDodgeOfTheirOwnPageOnly) {
  const auto file = write("patterns.pdf", pattern_sample());
  // Page 1 is dodged at the bottom, page 2 at the top with size 30 and distance 40, and page 3 is
  // stamped without a dodge.
  stamp_and_save(stamp_request(file, {stamp_spec("LOW", numerel::BottomCenter, true),
                                      stamp_spec("HIGH", numerel::TopCenter, true, 30, 40),
                                      stamp_spec("FLAT", numerel::BottomCenter, false)}));
  EXPECT_TRUE(qpdf_checks_clean(file));
  // The pattern's matrix as written in object 7.
  const pdf::Matrix shift{1, 0, 0, 1, 5, 5};
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    const std::string p = "pdf.pages[" + std::to_string(page) + "].obj";
    const pdf::Matrix dodge = matrix_of(numbers_in(content_of(file, page, 0)));
    // A dodged page's pattern must be drawn under its original matrix followed by that page's
    // dodge, so the tiles move with the content.
    const pdf::Matrix expected = pdf::Matrix::multiply(shift, dodge);
    const pdf::Matrix pattern = matrix_of(numbers_in(
        pikepdf_value(file, "[float(v) for v in " + p + ".Resources.Pattern.P1.Matrix]")));
    EXPECT_NEAR(pattern.a, expected.a, 1e-4);
    EXPECT_NEAR(pattern.d, expected.d, 1e-4);
    EXPECT_NEAR(pattern.e, expected.e, 1e-3);
    EXPECT_NEAR(pattern.f, expected.f, 1e-3);
    // Each dodged page's own resources also carry the stamp's font.
    EXPECT_EQ(pikepdf_value(file, "'/Font' in " + p + ".Resources"), "True");
  }
  // The undodged page and the shared objects keep the pattern as it was.
  EXPECT_EQ(pikepdf_value(file, "pdf.pages[2].obj.Resources.objgen"), "(6, 0)");
  // The shared pattern object keeps its original matrix, which the undodged page still needs.
  EXPECT_EQ(pikepdf_value(file, "[float(v) for v in pdf.get_object(7, 0).Matrix]"),
            "[1.0, 0.0, 0.0, 1.0, 5.0, 5.0]");
  // The shared resources still point at the original pattern.
  EXPECT_EQ(pikepdf_value(file, "pdf.get_object(6, 0).Pattern.P1.objgen"), "(7, 0)");
}

TEST_F(StampDocument, EveryDodgedPageKeepsARecordOfItsOwn) {
  // Two alike pages, and two more sharing one indirect /PieceInfo of another program.
  const auto file = write(
      "records.pdf",
      pdf_of_objects({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 300 400] >>",
          "<< /Type /Page /Parent 2 0 R >>",
          "<< /Type /Page /Parent 2 0 R >>",
          "<< /Type /Page /Parent 2 0 R /PieceInfo 7 0 R >>",
          "<< /Type /Page /Parent 2 0 R /PieceInfo 7 0 R >>",
          "<< /Other << /LastModified (D:2001) >> >>",
      }));
  // All four pages get a dodged "R" first.
  std::vector<numerel::StampSpec> alike(4, stamp_spec("R", numerel::BottomCenter, true));
  stamp_and_save(stamp_request(file, alike));
  // A second request dodges the first and third pages only; the others get plain stamps.
  stamp_and_save(stamp_request(
      file, {stamp_spec("S", numerel::TopLeft, true), stamp_spec("S", numerel::TopLeft, false),
             stamp_spec("S", numerel::TopLeft, true), stamp_spec("S", numerel::TopLeft, false)}));
  EXPECT_TRUE(qpdf_checks_clean(file));
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    // Pages 0 and 2 were dodged by both requests, pages 1 and 3 only by the first.
    const bool twice = page % 2 == 0;
    const std::string p = "pdf.pages[" + std::to_string(page) + "].obj";
    // Each page has its own undo matrix, even the two that shared /PieceInfo 7.
    const pdf::Matrix undo = matrix_of(numbers_in(
        pikepdf_value(file, "[float(v) for v in " + p + ".PieceInfo.Numerel.Private.UndoMatrix]")));
    // Contents: [front 2, front 1, back 1, back 2]; the dodges are in the fronts.
    pdf::Matrix drawn = matrix_of(numbers_in(content_of(file, page, 1)));
    if (twice)
      drawn = pdf::Matrix::multiply(drawn, matrix_of(numbers_in(content_of(file, page, 0))));
    // The undo matrix must cancel exactly what was drawn on that page.
    expect_identity(pdf::Matrix::multiply(drawn, undo));
  }
  // Pages 3 and 4 keep the other program's entry under their own /PieceInfo.
  EXPECT_EQ(pikepdf_value(file, "[str(p.obj.PieceInfo.Other.LastModified) for p in pdf.pages[2:]]"),
            "['D:2001', 'D:2001']");
  // The formerly shared object 7 was not given the engine's record.
  EXPECT_EQ(pikepdf_value(file, "list(pdf.get_object(7, 0).keys())"), "['/Other']");
}

TEST_F(StampDocument, EachRequestWithSpecsRecordsItsFont) {
  const auto file = write("fonts.pdf", pdf_with_count(2, "2"));
  // Three requests, saved in order: Helvetica stamps, then labels only, then Courier-Bold stamps.
  stamp_and_save(stamp_request(file, {stamp_spec("A", numerel::TopLeft)}, {}, "Helvetica"));
  stamp_and_save(stamp_request(file, {}, {"L1", "L2"}));
  stamp_and_save(stamp_request(file, {stamp_spec("B", numerel::TopLeft)}, {}, "Courier-Bold"));
  EXPECT_TRUE(qpdf_checks_clean(file));
  // The labels-only request added no font, so only the two stamping requests appear, in request
  // order.
  EXPECT_EQ(pikepdf_value(file, "[str(f.BaseFont) for f in pdf.Root.PieceInfo.Numerel.Fonts]"),
            "['/Helvetica', '/Courier-Bold']");
  // Each recorded font is its own indirect object.
  EXPECT_EQ(pikepdf_value(file, "[f.is_indirect for f in pdf.Root.PieceInfo.Numerel.Fonts]"),
            "[True, True]");
}

}  // namespace
}  // namespace numerengine::testing
