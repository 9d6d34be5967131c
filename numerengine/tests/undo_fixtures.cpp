/*
 * Builds the fixtures the undo tests use: a hand-written three-page PDF, incremental updates
 * appended through the cos document model, direct calls into the undo handler, and outside views
 * of the results from pdftoppm and qpdf. stamp_like sets Info entries, reserves a font, walks
 * every page through stamp_page, may write page labels and a rename record, then saves behind the
 * end-of-revision marker and renames the file. Most steps go through must, so a failed Result
 * throws and ends the test. render_gray and differing_share compare pages as gray pixel grids with
 * a one-pixel, quarter-range tolerance.
 */
#include "undo_fixtures.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "byte_sink.hpp"
#include "cos/convert.hpp"
#include "cos/document.hpp"
#include "cos/mutate.hpp"
#include "cos/save.hpp"
#include "engine_fixtures.hpp"
#include "pdf/content_streams.hpp"
#include "pdf/font_registry.hpp"
#include "pdf/matrix.hpp"
#include "pdf/page_attributes.hpp"
#include "pdf/page_geometry.hpp"
#include "pdf/page_transforms.hpp"
#include "pdf/page_tree.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/os_string.hpp"
#include "server/undo_file.hpp"

namespace numerengine::testing {
namespace {

namespace cos = quirepdf::cos;
namespace pdf = quirepdf::pdf;
using cos::literals::operator""_n;

// Fixture steps that fail end the test through the exception GoogleTest reports.
template <class T>
T must(platform::Result<T> result, std::string_view what) {
  // The message is "what: error text". For Result<void> the if constexpr drops the return, so the
  // function just ends; otherwise the value is moved out.
  if (!result) throw std::runtime_error(fmt::format("{}: {}", what, result.error().text()));
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

constexpr double kDodgeScale = 0.85;
// The name under /Font in the page resources, and the one the stamp's Tf selects.
constexpr std::string_view kFontResource = "NMVundofixt";
constexpr std::string_view kDate = "D:20240105143000+01'00'";

// Shrinks the page's content towards its top, leaving a band at the bottom.
pdf::Matrix dodge_of(const pdf::Rectangle& box) {
  // Example for a box 0 0 300 400: e = 300 * 0.15 / 2 = 22.5 and f = 400 * 0.15 = 60. The content
  // then spans x 22.5 to 277.5 and y 60 to 400. It stays centred and flush with the top, leaving a
  // 60-point band below.
  const double width = box.urx - box.llx;
  const double height = box.ury - box.lly;
  return pdf::Matrix{kDodgeScale,
                     0,
                     0,
                     kDodgeScale,
                     box.llx + width * (1 - kDodgeScale) / 2,
                     box.lly + height * (1 - kDodgeScale)};
}

// Gives the six numbers in the text form the cm operator takes in the front content.
std::string matrix_text(const pdf::Matrix& matrix) {
  quirepdf::StringSink sink;
  must(platform::chain(pdf::write_matrix(matrix, sink)), "write_matrix");
  return sink.take();
}

platform::Result<void> stamp_page(cos::Document& document, pdf::PageStack& stack,
                                  const StampLike& stamp, cos::Id font) {
  constexpr cos::MutateOptions kEverything{
      .create = true, .keep_first = true, .make_indirect = true};
  const pdf::Rectangle box = must(pdf::page_box(document, stack), "page_box");
  const pdf::Matrix dodge = dodge_of(box);

  // q before the page's own content and Q after it keep that content's state changes away from the
  // stamp. With a dodge, cm shrinks the content, and the re W n clip is drawn in the shrunk space,
  // so it cuts the content to the shrunk box.
  std::string front = "q\n";
  if (stamp.dodge)
    front += fmt::format("{} cm\n{} {} {} {} re W n\n", matrix_text(dodge), box.llx, box.lly,
                         box.urx - box.llx, box.ury - box.lly);
  // The stamp is drawn after Q in unscaled space, in black at 12 points from 20 15. On a 400-high
  // page that lies inside the 60-point band the dodge frees.
  const std::string back = fmt::format(
      "\nQ q\n0 g 0 G\n1 0 0 1 20 15 cm\nBT /{} 12 Tf ({}) Tj ET\nQ\n", kFontResource, stamp.text);
  pdf::SharedContents shared;
  if (auto wrapped = pdf::wrap_page_contents(document, front, stack, back, shared); !wrapped)
    return wrapped;

  // The page's Resources are changed here. Null becomes an empty dictionary, and /Font/NMVundofixt
  // is pointed at the reserved font id.
  auto resources = pdf::mutate_page_attribute(
      document, stack, {"Resources"}, kEverything,
      [&](cos::Document& d, cos::Object& value) -> platform::Result<void> {
        if (value.is_null()) value = cos::Object(cos::Dictionary{});
        auto fonts = cos::mutate(d, value, cos::ObjectPath{"Font", kFontResource},
                                 {.create = true, .keep_first = true},
                                 [&](cos::Document&, cos::Object& entry) -> platform::Result<void> {
                                   entry = cos::Object(font);
                                   return {};
                                 });
        // This returns early when the font entry fails or there is no dodge, so patterns are left
        // alone.
        if (!fonts || !stamp.dodge) return fonts;
        // A pattern matrix maps to the page's default space, not to the current matrix, so cm does
        // not move patterns. Each one must get the dodge itself to stay aligned with the shrunk
        // content.
        return cos::mutate(d, value, {"Pattern"}, {.keep_first = true, .make_indirect = true},
                           [&](cos::Document& d2, cos::Object& patterns) {
                             return pdf::mutate_each_matrix(d2, patterns, dodge);
                           });
      });
  // Without a dodge the stamp stops here. Annotations, the PieceInfo record and both LastModified
  // entries are then left untouched.
  if (!resources || !stamp.dodge) return resources;

  // Annotation rectangles are in default user space as well, so they are moved by the same matrix.
  // Only a page that has its own Annots entry is touched.
  if (stack.back().contains("Annots")) {
    auto moved = cos::mutate_dict(document, stack.back(), {"Annots"},
                                  {.keep_first = true, .make_indirect = true},
                                  [&](cos::Document& d, cos::Object& annotations) {
                                    return pdf::mutate_each_annotation(d, annotations, dodge);
                                  });
    if (!moved) return moved;
  }
  // As the layout has it: /PieceInfo a new indirect dictionary, so that pages with equal
  // records end up sharing one object once identical new objects are merged.
  const pdf::Matrix inverse = must(dodge.inverse(), "inverse");
  auto recorded = cos::mutate_dict(
      document, stack.back(), {"PieceInfo", "Numerel"}, kEverything,
      [&](cos::Document& d, cos::Object& record) -> platform::Result<void> {
        auto undo = cos::mutate(
            d, record, {"Private", "UndoMatrix"}, {.create = true, .keep_first = true},
            [&](cos::Document& d2, cos::Object& matrix) -> platform::Result<void> {
              // A missing or unreadable earlier matrix counts as the identity.
              auto before = pdf::Matrix::from_object(matrix, d2);
              matrix = pdf::Matrix::multiply(inverse, before ? *before : pdf::Matrix::identity())
                           .to_object();
              return {};
            });
        if (!undo) return undo;
        record.as_dictionary()->insert("LastModified"_n, cos::text_string_object(kDate));
        return {};
      });
  if (!recorded) return recorded;
  // The page dictionary gets the same LastModified as its record.
  stack.back().insert("LastModified"_n, cos::text_string_object(kDate));
  return {};
}

// Before /PageLabels/Nums is replaced, any existing /PageLabels is copied into the catalog's
// /PieceInfo/Numerel record so it can be restored.
platform::Result<void> write_labels(cos::Document& document,
                                    const std::vector<std::string>& labels) {
  return document.mutate_trailer(
      {"Root"}, {.create = true, .make_indirect = true},
      [&](cos::Document& d, cos::Object& catalog) -> platform::Result<void> {
        if (const cos::Object* old = catalog.as_dictionary()->get("PageLabels")) {
          cos::Object kept = *old;
          // An indirect value is dereferenced, so the record holds the old dictionary's contents
          // rather than a reference.
          if (const auto id = kept.as_ref()) kept = must(d.get_object(*id), "labels");
          auto saved = cos::mutate(
              d, catalog, {"PieceInfo", "Numerel"}, {.create = true, .make_indirect = true},
              [&](cos::Document&, cos::Object& record) -> platform::Result<void> {
                if (record.is_null()) record = cos::Object(cos::Dictionary{});
                record.as_dictionary()->insert("PageLabels"_n, kept);
                return {};
              });
          if (!saved) return saved;
        }
        // Each page index gets its own label dictionary with only a /P prefix. Example: labels A
        // and B give [0 <</P (A)>> 1 <</P (B)>>].
        return cos::mutate(
            d, catalog, {"PageLabels", "Nums"}, {.create = true, .make_indirect = true},
            [&](cos::Document&, cos::Object& nums) -> platform::Result<void> {
              cos::Array array;
              for (std::size_t i = 0; i < labels.size(); ++i) {
                array.push(cos::Object::number(static_cast<double>(i)));
                array.push(
                    cos::Object(cos::Dictionary{{"P"_n, cos::text_string_object(labels[i])}}));
              }
              nums = cos::Object(std::move(array));
              return {};
            });
      });
}

}  // namespace

// The vector's entries become objects 1 to 14 in order, so the indirect references inside the
// strings depend on that order. Pages 3 and 4 take MediaBox and Resources from object 2. Page 5
// sets its own landscape box and resources, including the pattern.
std::string undo_sample_pdf(bool own_labels) {
  const std::vector<std::string> objects{
      // 1 catalog, 2 page tree root with the shared resources and box
      own_labels ? "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>"
                 : "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources 6 0 R /MediaBox [0 0 300 400] "
      ">>",
      // 3, 4, 5 pages
      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Annots [10 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 11 0 R "
      "/Resources << /Font << /F1 9 0 R >> /Pattern << /P1 12 0 R >> >> >>",
      // 6 shared resources
      "<< /Font << /F1 9 0 R >> >>",
      // 7, 8 contents of the first two pages: edges reach the page's edges
      stream_body("", "0.3 g 20 20 260 360 re f 1 g BT /F1 28 Tf 40 300 Td (Page one) Tj ET"),
      stream_body("", "0.6 g 0 0 300 400 re f 0 g BT /F1 28 Tf 40 30 Td (Page two) Tj ET"),
      // 9 font
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      // 10 annotation, drawn by 13
      "<< /Type /Annot /Subtype /Square /Rect [60 80 180 160] /F 4 /C [0 0 0] /AP << /N 13 0 R >> "
      ">>",
      // 11 content of the third page, 12 its pattern
      stream_body(
          "",
          "/Pattern cs /P1 scn 10 10 380 280 re f 0 g BT /F1 24 Tf 30 240 Td (Page three) Tj ET"),
      stream_body("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] "
                  "/XStep 24 /YStep 24 /Resources << >>",
                  "0 g 0 0 12 12 re f"),
      // 13 the annotation's appearance
      stream_body("/Type /XObject /Subtype /Form /BBox [0 0 120 80]", "0 g 8 w 4 4 112 72 re S"),
      // 14 document information
      "<< /Title (Undo fixture) /Producer (hand) >>",
  };
  // Object 14 is named as the document's /Info.
  return pdf_of_objects(objects, "/Info 14 0 R");
}

void append_revision(const std::filesystem::path& file, std::string_view separator,
                     const std::string& title) {
  // Only /Info/Title changes. The Info dictionary is created as an indirect object when missing,
  // and the update is written behind `separator`.
  cos::Document document = must(cos::Document::open(file), "open");
  must(document.mutate_trailer({"Info", "Title"}, {.create = true, .make_indirect = true},
                               [&](cos::Document&, cos::Object& value) -> platform::Result<void> {
                                 value = cos::text_string_object(title);
                                 return {};
                               }),
       "retitle");
  const auto rng = cos::boxed_thread_rng();
  must(cos::save_changes(document, separator, *rng), "save_changes");
}

std::filesystem::path stamp_like(const std::filesystem::path& file, const StampLike& stamp) {
  cos::Document document = must(cos::Document::open(file), "open");
  must(document.mutate_trailer(
           {"Info"}, {.create = true, .make_indirect = true},
           [](cos::Document&, cos::Object& info) -> platform::Result<void> {
             // The Info entries stand in for the record a stamp's save leaves; kDate is the same
             // value used for the page entries.
             if (info.is_null()) info = cos::Object(cos::Dictionary{});
             cos::Dictionary& entries = *info.as_dictionary();
             entries.insert("ModDate"_n, cos::text_string_object(kDate));
             entries.insert("vkmt_bates_NumBegin"_n, cos::text_string_object("BATES0001"));
             entries.insert("vkmt_bates_NumEnd"_n, cos::text_string_object("BATES0003"));
             entries.insert("vkmt_bates_PagesStamped"_n, cos::text_string_object("1"));
             return {};
           }),
       "info");
  // The object number is reserved before any page is walked, so every page's resource entry can
  // refer to the font id.
  const cos::Id font{document.reserve_object_number(), 0};
  must(pdf::mutate_font_registry(document, "Helvetica", font), "font registry");
  must(pdf::walk_pages(document, {.create = true, .keep_first = true, .make_indirect = true},
                       [&](cos::Document& d, pdf::PageStack& stack) {
                         return stamp_page(d, stack, stamp, font);
                       }),
       "pages");
  if (!stamp.labels.empty()) must(write_labels(document, stamp.labels), "labels");

  // With a new name, the old file name goes both into the catalog's record and into a rename line
  // after the marker. The undo reads that line to give the name back.
  std::string separator(server::kEndOfRevisionMarker);
  const std::string old_name = file.filename().string();
  if (!stamp.new_name.empty()) {
    must(document.mutate_trailer({"Root", "PieceInfo", "Numerel", "FileName"},
                                 {.create = true, .make_indirect = true},
                                 [&](cos::Document&, cos::Object& value) -> platform::Result<void> {
                                   value = cos::Object::parens_string(old_name);
                                   return {};
                                 }),
         "file name");
    separator += "% File Renamed: " + old_name + "\n";
  }
  // Compaction runs after every page is done. The first two pages share one 300 x 400 box, so
  // their identical records can become one object, while the third page's record differs.
  document.compact_new_objects();
  const auto rng = cos::boxed_thread_rng();
  must(cos::save_changes(document, separator, *rng), "save_changes");
  if (stamp.new_name.empty()) return file;
  const std::filesystem::path renamed = file.parent_path() / stamp.new_name;
  // After the save the file exists only under the new name; the returned path is that new name.
  std::filesystem::rename(file, renamed);
  return renamed;
}

server::HandlerResult<numerel::UndoResponse> undo(const std::filesystem::path& file) {
  numerel::UndoRequest request;
  *request.mutable_file_path() = numerlib::server::os_string_from_path(file);
  return server::undo_file(request);
}

std::optional<std::filesystem::path> new_path_of(const numerel::UndoResponse& reply) {
  if (!reply.has_new_file_path()) return std::nullopt;
  return numerlib::server::path_from_os_string(reply.new_file_path());
}

std::vector<GrayPage> render_gray(const std::filesystem::path& pdf) {
  TempDir out;
  // pdftoppm writes one PGM per page, named from the "page" prefix, into the temporary folder. The
  // sorted listing gives the page order.
  const ToolRun run =
      run_tool("pdftoppm", {"-r", "40", "-gray", pdf.string(), (out / "page").string()});
  EXPECT_EQ(run.exit_code, 0) << "pdftoppm " << pdf;
  std::vector<GrayPage> pages;
  for (const std::string& name : folder_listing(out.path())) {
    const std::string bytes = read_file(out / name);
    // "P5\n<width> <height>\n255\n" and the pixels.
    int width = 0;
    int height = 0;
    int depth = 0;
    int header = 0;
    // Spaces in the format also match newlines. %n is not counted, so a good header gives 3, and
    // `header` is the offset just past the maxval. The +1 skips the single whitespace byte before
    // the pixels.
    if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &width, &height, &depth, &header) != 3) {
      ADD_FAILURE() << "not a PGM: " << name;
      continue;
    }
    pages.push_back({width, height, bytes.substr(static_cast<std::size_t>(header) + 1)});
  }
  return pages;
}

namespace {

// Pixels of `a` that no pixel of `b` at most one pixel away matches within a quarter of the
// gray range.
std::size_t unmatched_pixels(const GrayPage& a, const GrayPage& b) {
  // Each pixel of `a` is compared with the 3 x 3 neighbourhood in `b`, stopping at the first
  // match; neighbours outside `b` are skipped. 64 is a quarter of 256. Example: a 200 beside
  // neighbours of 120 and 150 matches through 150, since the difference is 50.
  std::size_t unmatched = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const int value =
          static_cast<unsigned char>(a.pixels[static_cast<std::size_t>(y * a.width + x)]);
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy) {
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= b.width || ny >= b.height) continue;
          const int other =
              static_cast<unsigned char>(b.pixels[static_cast<std::size_t>(ny * b.width + nx)]);
          matched = std::abs(value - other) <= 64;
        }
      }
      if (!matched) ++unmatched;
    }
  }
  return unmatched;
}

}  // namespace

double differing_share(const GrayPage& a, const GrayPage& b) {
  // Size is computed in size_t so width times height cannot overflow int. Different sizes, an
  // empty page or short pixel data all count as fully different.
  const std::size_t size = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
  if (a.width != b.width || a.height != b.height || size == 0 || a.pixels.size() < size ||
      b.pixels.size() < size)
    return 1;
  // Both directions are counted and the larger wins, so a mark present on only one page still
  // shows. Example: 10 and 30 unmatched out of 100 x 100 gives 0.003.
  const std::size_t unmatched = std::max(unmatched_pixels(a, b), unmatched_pixels(b, a));
  return static_cast<double>(unmatched) / static_cast<double>(size);
}

bool qpdf_checks_clean(const std::filesystem::path& pdf) {
  const ToolRun run = run_tool("qpdf", {"--check", pdf.string()});
  // A zero exit alone is not enough: any "WARNING" in the output also fails.
  return run.exit_code == 0 && run.output.find("WARNING") == std::string::npos;
}

std::string qpdf_page_labels(const std::filesystem::path& pdf) {
  const ToolRun run = run_tool("qpdf", {"--json", "--json-key=pagelabels", pdf.string()});
  // The output is returned even after a failed run, so the caller's comparison reports it as well.
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return run.output;
}

std::vector<std::string> folder_listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no set order, so sorting makes listings comparable between calls.
  std::ranges::sort(names);
  return names;
}

}  // namespace numerengine::testing
