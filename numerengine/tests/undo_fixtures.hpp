#pragma once
// Fixtures for the undo tests: a small document with what a dodge has to move (inherited and
// shared resources, an annotation with its appearance, a tiling pattern), files changed the way
// a stamp and its save change them, and the independent tools' view of the results.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerel_test/other_user.hpp"
#include "server/handler_result.hpp"
#include "server/numerel.pb.h"

namespace numerengine::testing {

// Three pages: two of 300 x 400 that inherit one resource dictionary, the first with a square
// annotation drawn by its appearance stream; a third of 400 x 300 filled with a tiling pattern.
// Object 3 and 4 are the first two pages. With `own_labels` the catalog has roman page labels.
std::string undo_sample_pdf(bool own_labels);

// Appends an update that retitles the document, behind `separator`.
void append_revision(const std::filesystem::path& file, std::string_view separator,
                     const std::string& title);

// The changes of one stamp and its save, as the private data layout records them.
struct StampLike {
  std::string text = "BATES0001";
  // Content shrunk to 85 % clear of a band at the bottom, annotations and patterns moved along.
  bool dodge = true;
  std::vector<std::string> labels;
  // The file name the save gives the file (empty: it keeps its name).
  std::string new_name;
};
// Returns the file's path after the save.
std::filesystem::path stamp_like(const std::filesystem::path& file, const StampLike& stamp);

server::HandlerResult<numerel::UndoResponse> undo(const std::filesystem::path& file);
// The path a successful undo reply names, or nullopt.
std::optional<std::filesystem::path> new_path_of(const numerel::UndoResponse& reply);

// Every page rendered by pdftoppm in gray at 40 dpi.
struct GrayPage {
  int width = 0;
  int height = 0;
  std::string pixels;
};
std::vector<GrayPage> render_gray(const std::filesystem::path& pdf);
// The share of pixels that differ by more than a quarter of the gray range from every pixel at
// most one pixel away in the other page (renderers round sub-pixel positions either way); 1 for
// pages of different sizes.
double differing_share(const GrayPage& a, const GrayPage& b);

// Whether qpdf --check passes without a warning.
bool qpdf_checks_clean(const std::filesystem::path& pdf);
// The document's page labels as qpdf's JSON shows them.
std::string qpdf_page_labels(const std::filesystem::path& pdf);
// The names of the files in a folder, sorted.
std::vector<std::string> folder_listing(const std::filesystem::path& folder);

using numerel_test::as_other_user;

}  // namespace numerengine::testing
