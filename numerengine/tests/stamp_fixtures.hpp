#pragma once
// Fixtures for the stamping tests: PDF files written by hand, stamp requests, the engine's
// stamp and save called in process, and the independent tools (qpdf, pdftotext, pdfinfo,
// pdftoppm, pikepdf) that judge the results.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "server/handler_result.hpp"
#include "server/numerel.pb.h"
#include "server/stamp_file.hpp"

namespace numerengine::testing {

// Five pages of 612 x 792 that each show "Original page N": page 1 with resources of its own,
// the others inheriting them from the root; page 2 turned by 90 degrees, page 3 by 270, page 4
// cropped to [100 100 512 692], page 5 with a square annotation drawn by its appearance. With
// `labels`, the catalog has lower-case roman page labels.
std::string five_page_sample(bool labels);

numerel::StampSpec stamp_spec(const std::string& text, numerel::Location location,
                              bool dodge = false, float size = 12, float distance = 20);
numerel::StampRequest stamp_request(const std::filesystem::path& file,
                                    const std::vector<numerel::StampSpec>& specs,
                                    const std::vector<std::string>& labels = {},
                                    const std::string& font = "Helvetica");

// "/nmv/stamp" and "/nmv/save" in process, as the dispatcher calls them.
server::HandlerResult<server::StampOutcome> stamp(const numerel::StampRequest& request);
server::HandlerResult<numerel::SaveResponse> save(server::StampOutcome outcome,
                                                  const std::filesystem::path& new_path = {});
// Both; fails the test on an error. Returns the stamp response.
numerel::StampResponse stamp_and_save(const numerel::StampRequest& request,
                                      const std::filesystem::path& new_path = {});

struct CheckedRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};
// Runs a program from PATH without a shell, keeping standard output and error apart.
CheckedRun run_checked(const std::vector<std::string>& arguments);

// qpdf --check passes with no warning (qpdf prints warnings on standard error).
::testing::AssertionResult qpdf_checks_clean(const std::filesystem::path& pdf);
// pdftotext of one page (numbered from 1), laid out as on the page.
std::string page_text(const std::filesystem::path& pdf, int page);
// The value of a Python expression over the document opened by pikepdf as `pdf`.
std::string pikepdf_value(const std::filesystem::path& pdf, const std::string& expression);
// Writes with pikepdf a document of `pages` pages of 612 x 792, each showing a small grey
// square and no text, after running the Python statements `setup` over it as `pdf`. Streams
// are stored as `setup` leaves them, uncompressed unless it gives them a filter.
void write_pikepdf_pages(const std::filesystem::path& pdf, int pages, const std::string& setup);

// A word's box as pdftotext finds it on the displayed (turned, cropped) page: from its top-left
// corner, y growing downwards; and the size of the page's crop box.
struct WordBox {
  double page_width = 0, page_height = 0;
  double x_min = -1, y_min = -1, x_max = -1, y_max = -1;
};
WordBox word_box(const std::filesystem::path& file, int page, const std::string& word);

struct GrayImage {
  int width = 0;
  int height = 0;
  std::string pixels;  // one byte per pixel, rows from the top
  int at(int x, int y) const;
};
// One page rendered by pdftoppm in gray at 72 dpi (one pixel per point of the displayed page).
GrayImage render_page(const std::filesystem::path& pdf, int page);

}  // namespace numerengine::testing
