// Stamping and saving through the engine's socket with the real protocol, on files made by
// qpdf in every form, judged by qpdf, pdftotext, pdfinfo and pdftoppm.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/os_string.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

using server::kEndOfRevisionMarker;

// Fixture for one engine process serving a socket inside a fresh temporary folder, with one client
// connected to it. The helpers send one request each over that client and wait for its reply, so
// requests are handled in the order the test sends them. A stamp leaves a pending save that the
// next save consumes. A refused stamp or a refused save leaves nothing pending, and a later save
// then gets NoPendingSave.
class StampServed : public ::testing::Test {
 protected:
  // The engine is started before the client connects. ASSERT_TRUE inside SetUp ends the test
  // before its body runs when no connection is made.
  void SetUp() override {
    // XDG_DATA_HOME keeps the engine's data under dir/"data", which the last listing test leaves
    // out. NUMERENGINE_LOG=error keeps standard error empty, as one test checks.
    engine.emplace(dir.path(), std::vector<std::string>{"run-server", socket.string()},
                   std::map<std::string, std::optional<std::string>>{
                       {"XDG_DATA_HOME", (dir / "data").string()}, {"NUMERENGINE_LOG", "error"}});
    client = connect_when_listening(socket);
    ASSERT_TRUE(client);
  }

  // Wraps the request under the /nmv/stamp URI. The reply holds either a stamp response or an
  // error, and callers check which one.
  numerel::ResponseWrapper stamp(const numerel::StampRequest& request) {
    numerel::RequestWrapper wrapper;
    wrapper.set_uri("/nmv/stamp");
    *wrapper.mutable_stamp() = request;
    return exchange(*client, wrapper);
  }

  // An empty path saves in place. Any other path asks the engine to save under that new name,
  // passed as an OS string.
  numerel::ResponseWrapper save(const std::filesystem::path& new_path = {}) {
    numerel::RequestWrapper wrapper;
    wrapper.set_uri("/nmv/save");
    if (!new_path.empty())
      *wrapper.mutable_save()->mutable_file_path() =
          numerlib::server::os_string_from_path(new_path);
    return exchange(*client, wrapper);
  }

  // Stamps and saves; the stamp's reply.
  numerel::StampResponse stamp_and_save(const numerel::StampRequest& request,
                                        const std::filesystem::path& new_path = {}) {
    // EXPECT rather than ASSERT: a failed stamp or save is recorded, but the test goes on, and the
    // stamp's reply is returned even when the save failed.
    const numerel::ResponseWrapper stamped = stamp(request);
    EXPECT_TRUE(stamped.has_stamp()) << stamped.DebugString();
    const numerel::ResponseWrapper saved = save(new_path);
    EXPECT_TRUE(saved.has_save()) << saved.DebugString();
    return stamped.stamp();
  }

  // Names the file to undo rather than a pending save. The tests below use it after a save, both
  // with the end-of-revision marker in place and after it was rewritten away.
  numerel::ResponseWrapper undo(const std::filesystem::path& file) {
    numerel::RequestWrapper wrapper;
    wrapper.set_uri("/nmv/undo");
    *wrapper.mutable_undo()->mutable_file_path() = numerlib::server::os_string_from_path(file);
    return exchange(*client, wrapper);
  }

  // Declared first so that socket can be built from it. Members are destroyed in reverse order:
  // the client closes first, then the engine stops, then the folder goes.
  TempDir dir;
  std::filesystem::path socket = dir / "engine.sock";
  // Optional so that a test can stop the engine and start another one on the same socket path.
  std::optional<EngineProcess> engine;
  std::optional<platform::LocalStream> client;
};

// Every line of pdfinfo -custom as "key: value", trimmed of the padding.
std::map<std::string, std::string> custom_info(const std::filesystem::path& file) {
  // Splits each line at its first colon and drops the spaces after it, so any later colons stay in
  // the value. For example, "vkmt_bates_NumBegin:  ACME000041" maps "vkmt_bates_NumBegin" to
  // "ACME000041". Lines with no colon are skipped, a key with nothing after its colon maps to "",
  // and a repeated key keeps its last value.
  const CheckedRun run = run_checked({"pdfinfo", "-custom", file.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, std::string> info;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto value = line.find_first_not_of(' ', colon + 1);
    info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return info;
}

TEST_F(StampServed, EveryFormOfTheSampleIsStampedLabelledAndSaved) {
  // The plain rewrite, object streams, a linearized file, and QDF form without object streams. The
  // index also names each file, sample-0.pdf to sample-3.pdf.
  const std::vector<std::string> forms[] = {
      {}, {"--object-streams=generate"}, {"--linearize"}, {"--qdf", "--object-streams=disable"}};
  const numerel::Location locations[] = {numerel::BottomCenter, numerel::TopLeft, numerel::TopRight,
                                         numerel::BottomLeft, numerel::BottomRight};
  for (std::size_t form = 0; form < std::size(forms); ++form) {
    SCOPED_TRACE(form);
    const auto file = dir / fmt::format("sample-{}.pdf", form);
    qpdf_rewrite(five_page_sample(true), forms[form], file);
    const std::string original = read_file(file);

    std::vector<numerel::StampSpec> specs;
    // Page p gets ACME0000(40+p), and the same five names go to the engine's third argument. The
    // third argument of stamp_spec is true only for i = 1 and 3, the second and fourth pages,
    // which the dodging test below shows shrinking content clear of the stamp.
    for (int i = 0; i < 5; ++i)
      specs.push_back(stamp_spec(fmt::format("ACME{:06}", 41 + i), locations[i], i % 2 == 1));
    numerel::StampRequest request = stamp_request(
        file, specs, {"ACME000041", "ACME000042", "ACME000043", "ACME000044", "ACME000045"});
    // These two values come back as the custom vkmt_bates_NumBegin and vkmt_bates_NumEnd entries
    // that are checked below.
    request.set_vkmt_bates_num_begin("ACME000041");
    request.set_vkmt_bates_num_end("ACME000045");
    const numerel::StampResponse response = stamp_and_save(request);
    EXPECT_EQ(response.page_count(), 5u);
    EXPECT_EQ(response.page_stamped_count(), 5u);
    EXPECT_EQ(response.page_renamed_count(), 5u);

    // The save is an incremental update. The first original.size() bytes must be the old file
    // unchanged, and the end-of-revision marker must start exactly at that offset.
    EXPECT_TRUE(qpdf_checks_clean(file));
    const std::string saved = read_file(file);
    EXPECT_EQ(saved.substr(0, original.size()), original);
    EXPECT_EQ(saved.substr(original.size(), kEndOfRevisionMarker.size()), kEndOfRevisionMarker);
    // Each page must show its own number and none of the other four. For example, page 3 holds
    // ACME000043 but not ACME000041.
    for (int page = 1; page <= 5; ++page) {
      const std::string text = page_text(file, page);
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text.find(fmt::format("ACME{:06}", 41 + i)) != std::string::npos, i + 1 == page)
            << "page " << page << ":\n"
            << text;
    }
    const auto info = custom_info(file);
    EXPECT_EQ(info.count("ModDate"), 1u);
    EXPECT_EQ(info.count("vkmt_bates_NumBegin") ? info.at("vkmt_bates_NumBegin") : "",
              "ACME000041");
    EXPECT_EQ(info.count("vkmt_bates_NumEnd") ? info.at("vkmt_bates_NumEnd") : "", "ACME000045");
    // Compared as text. A missing key compares as "" and fails.
    EXPECT_EQ(info.count("vkmt_bates_PagesStamped") ? info.at("vkmt_bates_PagesStamped") : "", "1");
    // The search below depends on qpdf's pretty-printed JSON, including its exact newlines and
    // indentation. qpdf's JSON writes text strings with a "u:" prefix, and {{ is fmt's escape for
    // a literal brace. For i = 0 it looks for index 0 with /P "u:ACME000041".
    const std::string labels =
        run_checked({"qpdf", "--json", "--json-key=pagelabels", file.string()}).out;
    for (int i = 0; i < 5; ++i)
      EXPECT_NE(labels.find(fmt::format("\"index\": {},\n      \"label\": {{\n        \"/P\": "
                                        "\"u:ACME{:06}\"",
                                        i, 41 + i)),
                std::string::npos)
          << labels;
  }
}

// Specs are assigned to pages in order. With three specs, pages 4 and 5 are left unstamped, yet
// page_count still reports all five.
TEST_F(StampServed, ThreeSpecsStampTheFirstThreeOfFivePages) {
  const auto file = dir / "three.pdf";
  qpdf_rewrite(five_page_sample(false), {"--object-streams=generate"}, file);
  const numerel::StampResponse response = stamp_and_save(stamp_request(
      file, {stamp_spec("XYZ001", numerel::TopCenter), stamp_spec("XYZ002", numerel::TopCenter),
             stamp_spec("XYZ003", numerel::TopCenter)}));
  EXPECT_EQ(response.page_count(), 5u);
  EXPECT_EQ(response.page_stamped_count(), 3u);
  EXPECT_TRUE(qpdf_checks_clean(file));
  for (int page = 1; page <= 5; ++page) {
    const std::string text = page_text(file, page);
    // The first "XYZ00" on a stamped page must be its own number, so no other page's number
    // appears before it. On pages 4 and 5, both sides are npos.
    EXPECT_EQ(text.find("XYZ00"),
              page <= 3 ? text.find(fmt::format("XYZ00{}", page)) : std::string::npos)
        << "page " << page << ":\n"
        << text;
    EXPECT_EQ(text.find("XYZ00") != std::string::npos, page <= 3) << page;
  }
}

TEST_F(StampServed, DodgingShrinksTheContentClearOfTheBand) {
  // Two pages painted black all over, the second turned a quarter.
  const std::string black = stream_body("", "0 0 612 792 re f");
  const auto file = dir / "black.pdf";
  write_file(file, pdf_of_objects({
                       "<< /Type /Catalog /Pages 2 0 R >>",
                       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                       "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                       "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Rotate 90 >>",
                       black,
                   }));
  // Bottom centre, 12 points, 20 from the edge: a band of 32 points at the displayed bottom.
  stamp_and_save(stamp_request(file, {stamp_spec("DODGED", numerel::BottomCenter, true),
                                      stamp_spec("DODGED", numerel::BottomCenter, true)}));
  EXPECT_TRUE(qpdf_checks_clean(file));
  // Gray thresholds. A pixel between the two values counts as neither white nor black.
  constexpr int kWhite = 200;
  constexpr int kBlack = 50;
  {
    // The size asserts pin one pixel per point, so the coordinates below are in points, with rows
    // counted from the top of the displayed page.
    const GrayImage page = render_page(file, 1);
    ASSERT_EQ(page.width, 612);
    ASSERT_EQ(page.height, 792);
    // Scaled by 760/792 to 587 points wide: about 12 points of white on each side.
    EXPECT_GT(page.at(5, 400), kWhite);
    EXPECT_GT(page.at(606, 400), kWhite);
    EXPECT_LT(page.at(20, 400), kBlack);
    EXPECT_LT(page.at(306, 10), kBlack);
    // Row 792 - 36 lies just above the 32-point band and must still be black. Rows 792 - 16 and
    // 792 - 5 lie inside the band.
    EXPECT_LT(page.at(306, 792 - 36), kBlack);
    // The band: white but for the stamp at its centre.
    EXPECT_GT(page.at(100, 792 - 16), kWhite);
    EXPECT_GT(page.at(500, 792 - 16), kWhite);
    EXPECT_GT(page.at(306, 792 - 5), kWhite);
  }
  {
    // Rotated, so it displays as 792 by 612, and the band lies along the displayed bottom. Worked
    // numbers: 612 - 32 = 580, and 792 × 580/612 ≈ 750.6, giving about 20.7 points of white on
    // each side.
    const GrayImage page = render_page(file, 2);
    ASSERT_EQ(page.width, 792);
    ASSERT_EQ(page.height, 612);
    // Landscape: scaled by 580/612 to 751 points wide, about 21 points of white each side.
    EXPECT_GT(page.at(10, 300), kWhite);
    EXPECT_GT(page.at(782, 300), kWhite);
    EXPECT_LT(page.at(30, 300), kBlack);
    EXPECT_LT(page.at(396, 10), kBlack);
    EXPECT_LT(page.at(396, 612 - 36), kBlack);
    EXPECT_GT(page.at(150, 612 - 16), kWhite);
    EXPECT_GT(page.at(650, 612 - 16), kWhite);
  }
  // The stamp text is still found on the rotated page.
  EXPECT_NE(page_text(file, 2).find("DODGED"), std::string::npos);
}

TEST_F(StampServed, RenamingSavesUnderTheNewNameOnly) {
  // The space in the name must survive into the separator comment and into the stored FileName
  // below.
  const auto file = dir / "Contract draft.pdf";
  qpdf_rewrite(five_page_sample(false), {}, file);
  const std::string original = read_file(file);
  const auto renamed = dir / "ACME000001.pdf";
  stamp_and_save(stamp_request(file, {stamp_spec("ACME000001", numerel::BottomRight)}), renamed);
  // Only the new name exists after the save.
  EXPECT_FALSE(std::filesystem::exists(file));
  const std::string saved = read_file(renamed);
  // After the original bytes come the marker and then a PDF comment line recording the old name.
  const std::string separator =
      std::string(kEndOfRevisionMarker) + "% File Renamed: Contract draft.pdf\n";
  EXPECT_EQ(saved.substr(0, original.size() + separator.size()), original + separator);
  EXPECT_TRUE(qpdf_checks_clean(renamed));
  // pikepdf_value evaluates a Python expression against the file. The old name is also kept in the
  // document's PieceInfo data.
  EXPECT_EQ(pikepdf_value(renamed, "bytes(pdf.Root.PieceInfo.Numerel.FileName)"),
            "b'Contract draft.pdf'");

  // Renaming onto a name that is taken is refused; neither file changes.
  const auto other = dir / "ACME000002.pdf";
  write_file(other, "someone else's file");
  // Stamping the renamed file works. Only the save onto the taken name fails.
  const numerel::ResponseWrapper stamped =
      stamp(stamp_request(renamed, {stamp_spec("ACME000002", numerel::BottomRight)}));
  ASSERT_TRUE(stamped.has_stamp());
  const numerel::ResponseWrapper refused = save(other);
  ASSERT_TRUE(refused.has_error());
  EXPECT_EQ(refused.error().error_code(), numerel::OtherIoError);
  // rfind(x, 0) == 0 is a prefix test: the message must begin with "rename(".
  EXPECT_EQ(refused.error().notes().at("message").rfind("rename(", 0), 0u);
  EXPECT_EQ(read_file(renamed), saved);
  EXPECT_EQ(read_file(other), "someone else's file");
}

TEST_F(StampServed, RefusedStampsLeaveTheFileAsItWas) {
  const auto plain = dir / "plain.pdf";
  qpdf_rewrite(five_page_sample(false), {}, plain);
  const auto locked = dir / "locked.pdf";
  // qpdf --encrypt with user password "u", owner password "o", and a 256-bit key.
  qpdf_rewrite(five_page_sample(false), {"--encrypt", "u", "o", "256", "--"}, locked);
  const auto spec = stamp_spec("NEVER", numerel::BottomCenter);
  // Each case must fail at the stamp with the given code, leave nothing pending, and leave the
  // file's bytes unchanged.
  const struct {
    const char* name;
    numerel::StampRequest request;
    numerel::ErrorCode code;
  } cases[] = {
      {"encrypted", stamp_request(locked, {spec}), numerel::Encrypted},
      {"unknown font", stamp_request(plain, {spec}, {"L"}, "Comic-Sans"), numerel::BadRequest},
      {"nothing to do", stamp_request(plain, {}), numerel::BadRequest},
      // Lengths whose coordinates cannot be written as PDF numbers.
      {"font size 1e30", stamp_request(plain, {stamp_spec("BIG", numerel::TopLeft, false, 1e30f)}),
       numerel::BadRequest},
      {"font size -1e30",
       stamp_request(plain, {stamp_spec("BIG", numerel::BottomRight, true, -1e30f)}),
       numerel::BadRequest},
      {"distance 1e30",
       stamp_request(plain, {spec, stamp_spec("FAR", numerel::TopCenter, true, 12, 1e30f)}),
       numerel::BadRequest},
      {"distance -3e9",
       stamp_request(plain, {stamp_spec("FAR", numerel::BottomLeft, false, 12, -3e9f)}),
       numerel::BadRequest},
      {"font size just above 2^24",
       stamp_request(plain, {stamp_spec("BIG", numerel::BottomCenter, false, 16777218.f)}),
       numerel::BadRequest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The request carries the path as an OS string, so it is converted back before reading.
    const auto file = c.request.file_path();
    const auto path = numerlib::server::path_from_os_string(file);
    // Read before the request so that any write by the refused stamp would show in the last
    // comparison.
    const std::string before = read_file(path);
    const numerel::ResponseWrapper response = stamp(c.request);
    ASSERT_TRUE(response.has_error());
    EXPECT_EQ(response.error().error_code(), c.code);
    // Nothing is pending, so nothing can be saved.
    const numerel::ResponseWrapper saved = save();
    ASSERT_TRUE(saved.has_error());
    EXPECT_EQ(saved.error().error_code(), numerel::NoPendingSave);
    EXPECT_EQ(read_file(path), before);
  }
}

TEST_F(StampServed, TheLargestLengthsStillStamp) {
  // Counterparts of the refused lengths: the largest values that must still stamp, and the saved
  // file must still pass qpdf's check.
  const struct {
    const char* name;
    float size;
    float distance;
    bool dodge;
  } cases[] = {
      {"font size 2^24", 16777216.f, 20, false},
      {"distance -2^24 with dodge", 12, -16777216.f, true},
      {"both 1e6 with dodge", 1e6f, 1e6f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "large.pdf";
    // Rewritten for every case, because the previous case's save appended to the same file.
    qpdf_rewrite(five_page_sample(false), {}, file);
    const numerel::StampResponse response = stamp_and_save(
        stamp_request(file, {stamp_spec("LARGE", numerel::TopRight, c.dodge, c.size, c.distance)}));
    EXPECT_EQ(response.page_stamped_count(), 1u);
    EXPECT_TRUE(qpdf_checks_clean(file));
  }
}

// One page with two black squares: one without an appearance stream (the viewer draws it from
// /IC), one drawn by the state /On of a dictionary of appearance states.
std::string annotated_page() {
  // Objects are numbered by position: 1 is the catalog, 4 is a short stroked line, 5 and 6 are the
  // annotations, and 7 and 8 are the /On and /Off states. The /Off stream is empty, so only /On
  // paints. Both squares span 150 to 250 in y, one from x = 50 to 150 and the other from x = 170
  // to 270.
  return pdf_of_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R"
      " /Annots [5 0 R 6 0 R] >>",
      stream_body("", "0 G 1 w 10 10 m 20 20 l S"),
      "<< /Type /Annot /Subtype /Square /Rect [50 150 150 250] /C [0 0 0] /IC [0 0 0] >>",
      "<< /Type /Annot /Subtype /Square /Rect [170 150 270 250] /AS /On"
      " /AP << /N << /On 7 0 R /Off 8 0 R >> >> >>",
      stream_body("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 g 0 0 100 100 re f"),
      stream_body("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", ""),
  });
}

TEST_F(StampServed, AnnotationsStayVisibleThroughADodgeAndItsUndo) {
  const auto original = dir / "original.pdf";
  write_file(original, annotated_page());
  const auto file = dir / "annotated.pdf";
  constexpr int kWhite = 200;
  constexpr int kBlack = 50;
  // Both squares drawn where the page puts them; x = 53 lies inside the first.
  const auto shows_original_squares = [&](const std::filesystem::path& pdf) {
    const GrayImage page = render_page(pdf, 1);
    EXPECT_LT(page.at(53, 200), kBlack);
    EXPECT_LT(page.at(100, 200), kBlack);
    EXPECT_LT(page.at(220, 200), kBlack);
    EXPECT_GT(page.at(160, 200), kWhite);
  };
  shows_original_squares(original);
  // Bottom right, 12 points at 20 from the edge: a band of 32, the content scaled by 368/400
  // and moved by (12, 32), so the squares become [58 170 150 262] and [168.4 170 260.4 262].
  const auto request = stamp_request(file, {stamp_spec("ANNOT1", numerel::BottomRight, true)});

  std::filesystem::copy_file(original, file);
  // Worked numbers from the comment above: 50 × 0.92 + 12 = 58, 150 × 0.92 + 32 = 170, and 170 ×
  // 0.92 + 12 = 168.4.
  stamp_and_save(request);
  EXPECT_TRUE(qpdf_checks_clean(file));
  {
    const GrayImage page = render_page(file, 1);
    // Row 400 - 216 is PDF y = 216, inside 170 to 262. x = 104 and x = 214 fall in the moved
    // squares, x = 160 in the gap between 150 and 168.4, and x = 53 now lies left of the first
    // square.
    EXPECT_GT(page.at(53, 200), kWhite);
    EXPECT_LT(page.at(104, 400 - 216), kBlack);
    EXPECT_LT(page.at(214, 400 - 216), kBlack);
    EXPECT_GT(page.at(160, 400 - 216), kWhite);
  }
  // The square without /AP still has none. The state dictionary gets no /Matrix of its own, but
  // each state stream carries the dodge's scale of 0.92 and its move of (12, 32), including the
  // empty /Off stream.
  EXPECT_EQ(pikepdf_value(file, "'/AP' in pdf.pages[0].Annots[0]"), "False");
  EXPECT_EQ(pikepdf_value(file, "'/Matrix' in pdf.pages[0].Annots[1].AP.N"), "False");
  EXPECT_EQ(
      pikepdf_value(file, "[round(float(x), 4) for x in pdf.pages[0].Annots[1].AP.N.On.Matrix]"),
      "[0.92, 0.0, 0.0, 0.92, 12.0, 32.0]");
  EXPECT_EQ(
      pikepdf_value(file, "[round(float(x), 4) for x in pdf.pages[0].Annots[1].AP.N.Off.Matrix]"),
      "[0.92, 0.0, 0.0, 0.92, 12.0, 32.0]");

  // By the marker: the original bytes.
  const numerel::ResponseWrapper by_marker = undo(file);
  ASSERT_TRUE(by_marker.has_undo()) << by_marker.DebugString();
  // An undo by the marker restores the exact original bytes.
  EXPECT_EQ(read_file(file), read_file(original));

  // From the private data, once qpdf has rewritten the file without the marker.
  stamp_and_save(request);
  const auto rewritten = dir / "rewritten.pdf";
  ASSERT_EQ(run_checked({"qpdf", file.string(), rewritten.string()}).exit_code, 0);
  std::filesystem::rename(rewritten, file);
  const numerel::ResponseWrapper from_data = undo(file);
  ASSERT_TRUE(from_data.has_undo()) << from_data.DebugString();
  // This undo is not byte-exact. It is judged by rendering, by the stamp text being gone, and by
  // no /AP or /Matrix being left behind.
  EXPECT_TRUE(qpdf_checks_clean(file));
  shows_original_squares(file);
  EXPECT_EQ(page_text(file, 1).find("ANNOT1"), std::string::npos);
  EXPECT_EQ(pikepdf_value(file, "'/AP' in pdf.pages[0].Annots[0]"), "False");
  EXPECT_EQ(pikepdf_value(file, "'/Matrix' in pdf.pages[0].Annots[1].AP.N"), "False");
}

TEST_F(StampServed, AContentsArrayOfOnePageIsWrappedWhereItIs) {
  // Page 1 alone uses the array object 6; pages 2 and 3 share the array object 7.
  const auto file = dir / "arrays.pdf";
  write_file(file, pdf_of_objects({
                       "<< /Type /Catalog /Pages 2 0 R >>",
                       "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792]"
                       " /Resources << /Font << /F1 10 0 R >> >> >>",
                       "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                       "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
                       "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
                       "[8 0 R]",
                       "[9 0 R]",
                       stream_body("", "BT /F1 18 Tf 150 400 Td (Own content) Tj ET"),
                       stream_body("", "BT /F1 18 Tf 150 400 Td (Shared content) Tj ET"),
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
                   }));
  // Only page 1 dodges. Its array is unshared, while the array for pages 2 and 3 is shared.
  stamp_and_save(stamp_request(file, {stamp_spec("PAGE1", numerel::BottomCenter, true),
                                      stamp_spec("PAGE2", numerel::BottomCenter),
                                      stamp_spec("PAGE3", numerel::BottomCenter)}));
  EXPECT_TRUE(qpdf_checks_clean(file));
  // The page still names its array object, which holds the stamp's streams around its own.
  EXPECT_EQ(pikepdf_value(file, "pdf.pages[0].obj.Contents.objgen"), "(6, 0)");
  // Object 8, the page's own stream, sits at index 1 of three, with one of the stamp's streams on
  // each side.
  EXPECT_EQ(pikepdf_value(file, "[c.objgen[0] for c in pdf.get_object(6, 0)].index(8)"), "1");
  EXPECT_EQ(pikepdf_value(file, "len(pdf.get_object(6, 0))"), "3");
  // A shared array stays as it was; each of its pages has an array of its own.
  EXPECT_EQ(pikepdf_value(file, "len(pdf.get_object(7, 0))"), "1");
  // pikepdf counts pages from 0, so these are the second and third pages. Each gets a direct
  // three-entry array, while object 7 keeps its single entry.
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(pikepdf_value(file, fmt::format("pdf.pages[{}].obj.Contents.is_indirect", page)),
              "False");
    EXPECT_EQ(pikepdf_value(file, fmt::format("len(pdf.pages[{}].obj.Contents)", page)), "3");
  }
  // page_text counts pages from 1.
  for (int page = 1; page <= 3; ++page) {
    const std::string text = page_text(file, page);
    EXPECT_NE(text.find(page == 1 ? "Own content" : "Shared content"), std::string::npos) << text;
    for (int other = 1; other <= 3; ++other)
      EXPECT_EQ(text.find(fmt::format("PAGE{}", other)) != std::string::npos, other == page)
          << "page " << page << ":\n"
          << text;
  }
}

// Whatever happened to the file between the stamp and the save, the save writes nothing: no
// update into a file that is no longer at the path, none behind bytes that are gone or changed.
TEST_F(StampServed, ASaveAfterTheFileChangedOnDiskWritesNothing) {
  namespace fs = std::filesystem;
  // The two samples differ, so the rename case replaces the file with different bytes.
  const std::string original = five_page_sample(false);
  const std::string newer = five_page_sample(true);
  // gone tells whether the change leaves no file at the path. code is the error the save must
  // return.
  const struct {
    const char* name;
    void (*change)(const fs::path& file, const std::string& newer);
    numerel::ErrorCode code;
    bool gone;
  } cases[] = {
      {"replaced by a rename",
       [](const fs::path& file, const std::string& bytes) {
         // Renaming over the path puts a different file at the same name with newer bytes.
         write_file(file.string() + ".new", bytes);
         fs::rename(file.string() + ".new", file);
       },
       numerel::OtherIoError, false},
      {"deleted", [](const fs::path& file, const std::string&) { fs::remove(file); },
       numerel::NotFound, true},
      {"truncated", [](const fs::path& file, const std::string&) { fs::resize_file(file, 100); },
       numerel::OtherIoError, false},
      {"grown in place",
       [](const fs::path& file, const std::string&) {
         // The temporary stream appends, then flushes and closes at the end of the statement,
         // before the save is sent.
         std::ofstream(file, std::ios::binary | std::ios::app) << "% a later revision\n";
       },
       numerel::OtherIoError, false},
  };
  for (const auto& c : cases) {
    // Every change is tried with a save in place and with a save under a new name.
    for (const bool rename : {false, true}) {
      SCOPED_TRACE(fmt::format("{}{}", c.name, rename ? ", saved under a new name" : ""));
      const auto file = dir / "changing.pdf";
      const auto renamed = dir / "CHANGED-0001.pdf";
      write_file(file, original);
      const numerel::ResponseWrapper stamped =
          stamp(stamp_request(file, {stamp_spec("NEVER", numerel::BottomCenter)}));
      ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
      c.change(file, newer);
      // Captured after the change, so the comparison checks only that the save wrote nothing. It
      // is not read when the file is gone.
      const std::string changed = c.gone ? "" : read_file(file);

      const numerel::ResponseWrapper saved = save(rename ? renamed : fs::path());
      ASSERT_TRUE(saved.has_error()) << saved.DebugString();
      EXPECT_EQ(saved.error().error_code(), c.code);
      EXPECT_EQ(fs::exists(file), !c.gone);
      if (!c.gone) {
        EXPECT_EQ(read_file(file), changed);
      }
      // In every case, the save creates nothing under the new name.
      EXPECT_FALSE(fs::exists(renamed));
      // The stamp is gone with the refused save.
      const numerel::ResponseWrapper again = save();
      ASSERT_TRUE(again.has_error());
      EXPECT_EQ(again.error().error_code(), numerel::NoPendingSave);
      // std::filesystem::remove returns false without throwing when the file is already gone, so
      // the next round starts afresh.
      fs::remove(file);
    }
  }
}

// A client that gives up on its engine (one that was stopped, or too slow) closes the pipe and
// tells its user the file was left as it was. The save it had sent, still unread, is not carried
// out once the engine runs again; a client that only stopped writing still gets its save.
TEST_F(StampServed, ASaveWhoseClientHasGoneIsNotCarriedOut) {
  // Both ways of leaving send the same save, which asks to rename the stamped file.
  const struct {
    const char* name;
    bool closed;  // else only shut for writing
  } cases[] = {{"closed", true}, {"shut for writing", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first round uses the engine from SetUp. Each round ends by resetting both the client and
    // the engine, so the second round starts a new engine with the same settings.
    if (!engine) {
      engine.emplace(dir.path(), std::vector<std::string>{"run-server", socket.string()},
                     std::map<std::string, std::optional<std::string>>{
                         {"XDG_DATA_HOME", (dir / "data").string()}, {"NUMERENGINE_LOG", "error"}});
      client = connect_when_listening(socket);
      ASSERT_TRUE(client);
    }
    const auto file = dir / "given up.pdf";
    const auto renamed = dir / "GIVEN-0001.pdf";
    qpdf_rewrite(simple_pdf(2), {}, file);
    const std::string original = read_file(file);
    ASSERT_TRUE(
        stamp(stamp_request(file, {stamp_spec("GIVEN-0001", numerel::BottomRight)})).has_stamp());

    // Stopped, so that the save is still unread when the client goes.
    const pid_t pid = engine->pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    numerel::RequestWrapper save;
    save.set_uri("/nmv/save");
    *save.mutable_save()->mutable_file_path() = numerlib::server::os_string_from_path(renamed);
    send_frame(*client, save.SerializeAsString());
    // Resetting the client closes the socket. shutdown(SHUT_WR) only ends the client's sending, so
    // the client can still read the reply.
    if (c.closed)
      client.reset();
    else
      ASSERT_EQ(::shutdown(client->fd(), SHUT_WR), 0);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);

    // The engine exits with status 0 and writes no error. The file keeps its old bytes and name,
    // and nothing appears under the new name.
    if (c.closed) {
      EXPECT_EQ(engine->wait(), 0);
      EXPECT_EQ(engine->standard_error(), "");
      EXPECT_EQ(read_file(file), original);
      EXPECT_FALSE(std::filesystem::exists(renamed));
    } else {
      // The half-closed client still gets the save's reply, the file now exists only under the new
      // name, and the engine then exits with status 0.
      const std::optional<std::string> reply = receive_frame(*client);
      ASSERT_TRUE(reply);
      numerel::ResponseWrapper saved;
      ASSERT_TRUE(saved.ParseFromString(*reply));
      EXPECT_TRUE(saved.has_save()) << saved.DebugString();
      EXPECT_EQ(engine->wait(), 0);
      EXPECT_FALSE(std::filesystem::exists(file));
      EXPECT_TRUE(qpdf_checks_clean(renamed));
    }
    // Both removals are harmless when the file is absent.
    std::filesystem::remove(file);
    std::filesystem::remove(renamed);
    client.reset();
    engine.reset();
  }
  // Nothing is left beside the engine's output: no journal, no copy.
  std::set<std::string> left;
  // After both rounds, the folder holds only the data folder and the two engine output files, so
  // no extra file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left.insert(entry.path().filename().string());
  left.erase("data");
  EXPECT_EQ(left, (std::set<std::string>{"engine.err", "engine.out"}));
}

TEST_F(StampServed, ARenameToAnotherFileSystemLeavesTheDocumentAsItWas) {
  std::optional<TempDir> elsewhere;
  {
    // TMPDIR is changed only for this block, so the TempDir is created under /dev/shm and the
    // variable is restored afterwards.
    ScopedEnv shared_memory("TMPDIR", "/dev/shm");
    elsewhere.emplace();
  }
  struct stat here {};
  struct stat there {};
  // Skipped when the folder could not be made, when either stat fails, or when both folders sit on
  // the same device, since then the rename would not cross file systems.
  if (elsewhere->path().empty() || ::stat(dir.path().c_str(), &here) != 0 ||
      ::stat(elsewhere->path().c_str(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "needs /dev/shm on another file system than the temporary folder";
  const auto file = dir / "crossing.pdf";
  const std::string original = five_page_sample(false);
  write_file(file, original);
  const numerel::ResponseWrapper stamped =
      stamp(stamp_request(file, {stamp_spec("NEVER", numerel::BottomCenter)}));
  ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
  // A rename cannot cross file systems, and the engine reports the failed rename instead of
  // copying. The original file stays as it was, and nothing is created under the target name.
  const numerel::ResponseWrapper saved = save(*elsewhere / "moved.pdf");
  ASSERT_TRUE(saved.has_error()) << saved.DebugString();
  EXPECT_EQ(saved.error().error_code(), numerel::OtherIoError);
  EXPECT_EQ(saved.error().notes().at("message").rfind("rename(", 0), 0u);
  EXPECT_EQ(read_file(file), original);
  EXPECT_FALSE(std::filesystem::exists(*elsewhere / "moved.pdf"));
}

}  // namespace
}  // namespace numerengine::testing
