/*
 * Builds hand-written PDF samples and stamp requests, runs the engine's stamp and save in process,
 * and checks the results with outside tools (qpdf, pdftotext, pdftoppm and Python's pikepdf).
 * Every tool runs through run_checked, which fails the test when a program cannot start and hands
 * back its exit code, standard output and standard error for each checker to judge. stamp_and_save
 * chains stamp and save: the stamp's pending PDF is moved into save, so the response is copied out
 * first.
 */
#include "stamp_fixtures.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <regex>

#include "engine_fixtures.hpp"
#include "numerel_test/tool_run.hpp"
#include "server/os_string.hpp"
#include "server/save_pending.hpp"
#include "server/server_state.hpp"

namespace numerengine::testing {

// The references here count on each entry becoming the object numbered by its place from 1:
// catalog 1, page tree 2, pages 3 to 7, shared resources 8, font 9, annotation 10, contents 11 to
// 15, appearance 16. Adding or reordering entries breaks them.
std::string five_page_sample(bool labels) {
  std::vector<std::string> objects = {
      labels ? "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>"
             : "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 /MediaBox [0 0 612 792]"
      " /Resources 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 12 0 R /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Rotate 270 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 14 0 R /CropBox [100 100 512 692] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 15 0 R /Annots [10 0 R] >>",
      "<< /Font << /F1 9 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
      "<< /Type /Annot /Subtype /Square /Rect [150 150 250 250] /C [1 0 0] /AP << /N 16 0 R >> >>",
  };
  // Appends objects 11 to 15, so page N (object N + 2) shows "Original page N".
  for (int page = 1; page <= 5; ++page)
    objects.push_back(
        stream_body("", fmt::format("BT /F1 18 Tf 150 400 Td (Original page {}) Tj ET", page)));
  // Object 16, the annotation's appearance: a red square stroked 4 points wide, inset 2 points
  // inside its 100 x 100 box.
  objects.push_back(stream_body("/Type /XObject /Subtype /Form /BBox [0 0 100 100]",
                                "1 0 0 RG 4 w 2 2 96 96 re S"));
  return pdf_of_objects(objects);
}

numerel::StampSpec stamp_spec(const std::string& text, numerel::Location location, bool dodge,
                              float size, float distance) {
  numerel::StampSpec spec;
  spec.set_text(text);
  spec.set_location(location);
  spec.set_dodge(dodge);
  spec.set_font_size_in_points(size);
  spec.set_distance_in_points(distance);
  return spec;
}

numerel::StampRequest stamp_request(const std::filesystem::path& file,
                                    const std::vector<numerel::StampSpec>& specs,
                                    const std::vector<std::string>& labels,
                                    const std::string& font) {
  numerel::StampRequest request;
  *request.mutable_file_path() = numerlib::server::os_string_from_path(file);
  for (const auto& spec : specs) *request.add_stamp_specs() = spec;
  for (const auto& label : labels) request.add_page_labels()->set_label(label);
  request.set_font(font);
  return request;
}

server::HandlerResult<server::StampOutcome> stamp(const numerel::StampRequest& request) {
  // A fresh default state for each call, so no stamp sees anything left by an earlier one.
  const server::ServerState state;
  return server::stamp_file(request, state);
}

server::HandlerResult<numerel::SaveResponse> save(server::StampOutcome outcome,
                                                  const std::filesystem::path& new_path) {
  // Only the PDF alternative of the pending save can be saved. Any other alternative fails the
  // test and returns an empty SaveResponse as a success.
  auto* pdf = std::get_if<server::PendingSave::Pdf>(&outcome.pending_save.value);
  if (pdf == nullptr) {
    ADD_FAILURE() << "the stamp left no PDF to save";
    return numerel::SaveResponse();
  }
  return server::save_pdf(std::move(*pdf), new_path);
}

numerel::StampResponse stamp_and_save(const numerel::StampRequest& request,
                                      const std::filesystem::path& new_path) {
  auto stamped = stamp(request);
  if (!stamped) {
    ADD_FAILURE() << "stamp failed: " << stamped.error().text();
    return {};
  }
  // Copied before the outcome is moved into save, which leaves it unusable.
  numerel::StampResponse response = stamped->response;
  auto saved = save(std::move(*stamped), new_path);
  if (!saved) ADD_FAILURE() << "save failed: " << saved.error().text();
  return response;
}

CheckedRun run_checked(const std::vector<std::string>& arguments) {
  numerel_test::ToolOutput run = numerel_test::run_tool_capturing(arguments);
  // A negative status means the program never ran. The run is still returned, so the caller's own
  // exit-code check fails as well.
  if (run.exit_status < 0) ADD_FAILURE() << arguments.front() << " did not start";
  return CheckedRun{run.exit_status, std::move(run.out), std::move(run.err)};
}

::testing::AssertionResult qpdf_checks_clean(const std::filesystem::path& pdf) {
  const CheckedRun run = run_checked({"qpdf", "--check", pdf.string()});
  // All three conditions are needed. A clean exit alone is not enough, because qpdf can exit 0
  // while printing warnings on standard error.
  if (run.exit_code == 0 && run.err.empty() &&
      run.out.find("No syntax or stream encoding errors found") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "qpdf --check " << pdf << " (exit " << run.exit_code << "):\n"
         << run.out << run.err;
}

std::string page_text(const std::filesystem::path& pdf, int page) {
  const std::string number = std::to_string(page);
  const CheckedRun run =
      run_checked({"pdftotext", "-layout", "-f", number, "-l", number, pdf.string(), "-"});
  // EXPECT rather than ASSERT, so the caller still gets whatever text came out.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "") << "pdftotext complained about " << pdf;
  return run.out;
}

std::string pikepdf_value(const std::filesystem::path& pdf, const std::string& expression) {
  const std::string program =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "print(eval(sys.argv[2]), end='')\n";
  // The script goes in through -c, with the file path and expression as sys.argv[1] and [2]. The
  // value is printed with no trailing newline, so it compares directly with a literal.
  const CheckedRun run = run_checked({"/usr/bin/python3", "-c", program, pdf.string(), expression});
  EXPECT_EQ(run.exit_code, 0) << expression << "\n" << run.err;
  return run.out;
}

void write_pikepdf_pages(const std::filesystem::path& pdf, int pages, const std::string& setup) {
  const std::string program =
      "import sys, pikepdf\n"
      "pdf = pikepdf.new()\n"
      "for _ in range(int(sys.argv[2])):\n"
      "    pdf.add_blank_page(page_size=(612, 792))\n"
      "    pdf.pages[-1].obj.Contents = pdf.make_stream(b'0.5 g 300 300 10 10 re f')\n"
      "exec(sys.argv[3])\n"
      "pdf.save(sys.argv[1], compress_streams=False)\n";
  const CheckedRun run =
      run_checked({"/usr/bin/python3", "-c", program, pdf.string(), std::to_string(pages), setup});
  // ASSERT here returns only from this helper. The calling test goes on unless it checks for a
  // fatal failure.
  ASSERT_EQ(run.exit_code, 0) << setup << "\n" << run.err;
}

WordBox word_box(const std::filesystem::path& file, int page, const std::string& word) {
  const std::string number = std::to_string(page);
  const CheckedRun run = run_checked(
      {"pdftotext", "-bbox", "-cropbox", "-f", number, "-l", number, file.string(), "-"});
  WordBox box;
  std::smatch found;
  // Reads the first page element of the -bbox output. When it is absent, the size stays 0.
  const std::regex page_size(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
  if (std::regex_search(run.out, found, page_size)) {
    box.page_width = std::stod(found[1]);
    box.page_height = std::stod(found[2]);
  }
  // Finds the first word element whose text is exactly `word`. For `xMin="72.000" yMin="10.5"
  // xMax="90" yMax="22">Original<` the box is 72, 10.5, 90, 22. With no match, all four stay -1.
  const std::regex word_at(
      R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re" + word + "<");
  if (std::regex_search(run.out, found, word_at)) {
    box.x_min = std::stod(found[1]);
    box.y_min = std::stod(found[2]);
    box.x_max = std::stod(found[3]);
    box.y_max = std::stod(found[4]);
  }
  return box;
}

int GrayImage::at(int x, int y) const {
  // Out of range gives -1, which no pixel value (0 to 255) can equal.
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  // Read as unsigned so bytes above 127 do not turn negative.
  return static_cast<unsigned char>(
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)]);
}

GrayImage render_page(const std::filesystem::path& pdf, int page) {
  TempDir out;
  const std::string number = std::to_string(page);
  // With -singlefile, pdftoppm names the output page.pgm, with no page number appended, which is
  // what is read below.
  const CheckedRun run = run_checked({"pdftoppm", "-r", "72", "-gray", "-f", number, "-l", number,
                                      "-singlefile", pdf.string(), (out / "page").string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string bytes = read_file(out / "page.pgm");
  GrayImage image;
  int depth = 0;
  int header = 0;
  // %n stores how many bytes the header took but is not counted in the return value, so a full
  // parse returns 3.
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &image.width, &image.height, &depth, &header) !=
      3) {
    ADD_FAILURE() << "pdftoppm wrote no PGM for " << pdf;
    return {};
  }
  // The + 1 skips the single whitespace byte that ends the binary PGM header after the maximum
  // value.
  image.pixels = bytes.substr(static_cast<std::size_t>(header) + 1);
  return image;
}

}  // namespace numerengine::testing
