// Malformed numbers in cross-reference tables and streams, through the page count and a stamp
// with its save: each file is refused with an error, or read as qpdf reads it. Nothing aborts,
// and a refused stamp leaves the file as it was. A file beyond the object stream limits is
// refused alike by the count and by the stamp.
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine_fixtures.hpp"
#include "server/count_pages.hpp"
#include "server/os_string.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

// Catalog, page tree, one page and its content: the objects every variant lists.
const std::vector<std::string>& one_page_objects() {
  // Static, so the list is built once although body() reads it on every loop pass.
  static const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
      " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >> >>",
      stream_body("", "BT /F1 18 Tf 72 700 Td (Original page) Tj ET"),
  };
  return objects;
}

// The header and the four objects as bytes, together with the offset of each "N 0 obj" line, which
// every cross-reference variant writes into its rows.
struct Body {
  std::string bytes;
  std::vector<std::size_t> offsets;  // of objects 1 to 4
};

// Objects are numbered from 1, and each offset is taken before its object is appended, so
// offsets[0] is 9, the length of "%PDF-1.5\n".
Body body() {
  Body made{"%PDF-1.5\n", {}};
  for (std::size_t i = 0; i < one_page_objects().size(); ++i) {
    made.offsets.push_back(made.bytes.size());
    made.bytes += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, one_page_objects()[i]);
  }
  return made;
}

// A classic table: `rows` makes the table's text (from "xref") out of the objects' offsets.
std::string classic(const std::function<std::string(const std::vector<std::size_t>&)>& rows) {
  Body made = body();
  // startxref points at the first byte of the text that `rows` returns, which for a classic table
  // begins with "xref".
  const std::size_t xref = made.bytes.size();
  made.bytes += rows(made.offsets);
  // The trailer always declares /Size 5, objects 0 to 4, whatever the rows themselves list.
  made.bytes += fmt::format("trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", xref);
  return made.bytes;
}

// A well-formed 20-byte row: offset 9 gives "0000000009 00000 n \n".
std::string row(std::size_t offset) { return fmt::format("{:010} 00000 n \n", offset); }

// A table whose row for object 4 is `row4`, a format of that object's offset.
std::string table_with_row4(const char* row4) {
  // Header "0 5" declares five rows: the free entry for object 0, good rows for objects 1 to 3,
  // and `row4` formatted with object 4's offset; formats without a placeholder, such as the fixed
  // "9999999999" one, ignore it.
  return classic([&](const std::vector<std::size_t>& o) {
    return "xref\n0 5\n0000000000 65535 f \n" + row(o[0]) + row(o[1]) + row(o[2]) +
           fmt::format(fmt::runtime(row4), o[3]);
  });
}

// Writes the low `width` bytes of `value`, most significant first, and drops any higher bytes:
// 0x0102 at width 4 gives 00 00 01 02, and width 0 gives no bytes.
std::string big_endian(std::uint64_t value, int width) {
  std::string bytes(static_cast<std::size_t>(width), '\0');
  for (int i = width - 1; i >= 0; --i, value >>= 8)
    bytes[static_cast<std::size_t>(i)] = char(value);
  return bytes;
}

// A cross-reference stream (object 5, uncompressed) with `entries` in its dictionary; its rows
// are [type offset generation] in the widths given (a negative one writes no bytes), objects 0
// to 5, with `row4`, when given, as object 4's.
std::string xref_stream(const std::string& entries, std::vector<int> widths,
                        std::vector<std::uint64_t> row4 = {}) {
  Body made = body();
  const std::size_t xref = made.bytes.size();
  // Row 0 is the free head, rows 1 to 4 are the objects, and row 5 is this stream itself at offset
  // `xref`.
  std::vector<std::vector<std::uint64_t>> rows = {{0, 0, 65535}};
  for (std::size_t offset : made.offsets) rows.push_back({1, offset, 0});
  rows.push_back({1, xref, 0});
  // The row index equals the object number, so rows[4] is object 4's row.
  if (!row4.empty()) rows[4] = row4;
  std::string data;
  for (const auto& fields : rows)
    for (std::size_t f = 0; f < 3; ++f) data += big_endian(fields[f], std::max(widths[f], 0));
  // No /Filter, so the rows are raw and /Length is their exact byte count; `entries` supplies
  // /Size or /Index.
  made.bytes +=
      fmt::format("5 0 obj\n<< /Type /XRef /Root 1 0 R /W [{} {} {}] {} /Length {} >>\nstream\n",
                  widths[0], widths[1], widths[2], entries, data.size());
  made.bytes += data + "\nendstream\nendobj\n";
  // No "trailer" keyword: the stream's own dictionary, with /Root, serves as the trailer.
  made.bytes += fmt::format("startxref\n{}\n%%EOF\n", xref);
  return made.bytes;
}

struct Qpdf {
  bool read = false;
  unsigned pages = 0;
};

// qpdf's page count, also when it reads the file only after repairing it.
Qpdf qpdf_pages(const std::filesystem::path& path) {
  const CheckedRun run = run_checked({"qpdf", "--show-npages", path.string()});
  // qpdf exits with 3 when it succeeds with warnings, as after a repair; its output is the bare
  // page count, which stoul parses.
  if (run.exit_code != 0 && run.exit_code != 3) return {};
  return {true, static_cast<unsigned>(std::stoul(run.out))};
}

// If the count succeeds, qpdf must read the file and agree on the pages; otherwise the error needs
// text. A saved stamp must leave qpdf reading the same count and page 1 holding the stamp; a
// refused stamp or save must leave the file byte for byte.
TEST(MalformedXref, EveryNumberIsRefusedByNameOrReadAsQpdfReadsIt) {
  TempDir dir;
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"generation of 21 digits", table_with_row4("{:010} 099999999999999999999 0000 n\n")},
      {"generation 65536", table_with_row4("{:010} 65536 n \n")},
      {"offset beyond the file", table_with_row4("9999999999 00000 n \n")},
      {"negative offset", table_with_row4("-000000001 00000 n \n")},
      {"subsection at the last object number", classic([](const std::vector<std::size_t>& o) {
         // "0 4" covers objects 0 to 3, then a one-row subsection puts object 4's row at
         // 4294967295, the largest 32-bit number, so object 4 itself is listed nowhere.
         return "xref\n0 4\n0000000000 65535 f \n" + row(o[0]) + row(o[1]) + row(o[2]) +
                "4294967295 1\n" + row(o[3]);
       })},
      {"subsection one below the last object number",
       classic([](const std::vector<std::size_t>& o) {
         return "xref\n0 4\n0000000000 65535 f \n" + row(o[0]) + row(o[1]) + row(o[2]) +
                "4294967294 1\n" + row(o[3]);
       })},
      {"subsection beyond 32 bits", classic([](const std::vector<std::size_t>& o) {
         return "xref\n0 4\n0000000000 65535 f \n" + row(o[0]) + row(o[1]) + row(o[2]) +
                "99999999999 1\n" + row(o[3]);
       })},
      {"negative subsection", classic([](const std::vector<std::size_t>& o) {
         return "xref\n-1 5\n0000000000 65535 f \n" + row(o[0]) + row(o[1]) + row(o[2]) + row(o[3]);
       })},
      {"overlong count", classic([](const std::vector<std::size_t>& o) {
         // Twenty nines exceed the largest 64-bit value, about 1.8e19.
         return "xref\n0 99999999999999999999\n0000000000 65535 f \n" + row(o[0]) + row(o[1]) +
                row(o[2]) + row(o[3]);
       })},
      {"stream of plain rows", xref_stream("/Size 6", {1, 4, 2})},
      {"stream with /W of 9", xref_stream("/Size 6", {1, 9, 2})},
      {"stream with negative /W", xref_stream("/Size 6", {-1, 4, 2})},
      {"stream offset of 8 bytes", xref_stream("/Size 6", {1, 8, 2}, {1, ~std::uint64_t{0}, 0})},
      {"stream generation of 8 bytes",
       xref_stream("/Size 6", {1, 4, 8}, {1, 0, ~std::uint64_t{0}})},
      {"stream object stream beyond 32 bits",
       xref_stream("/Size 6", {1, 8, 8}, {2, std::uint64_t{1} << 32, 0})},
      {"stream /Index at the last object number", xref_stream("/Index [4294967290 6]", {1, 4, 2})},
      {"stream /Index beyond 32 bits", xref_stream("/Index [4294967296 6]", {1, 4, 2})},
      {"stream /Index negative", xref_stream("/Index [-1 6]", {1, 4, 2})},
      {"stream /Size beyond 32 bits", xref_stream("/Size 99999999999", {1, 4, 2})},
      {"stream /Index count beyond 32 bits", xref_stream("/Index [0 99999999999]", {1, 4, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "case.pdf";
    write_file(path, c.pdf);
    const Qpdf qpdf = qpdf_pages(path);

    numerel::CountPagesRequest request;
    *request.mutable_file_path() = numerlib::server::os_string_from_path(path);
    auto counted = server::count_file_pages(request);
    if (counted) {
      EXPECT_TRUE(qpdf.read) << "counted " << counted->page_count() << ", qpdf reads nothing";
      if (qpdf.read) EXPECT_EQ(counted->page_count(), qpdf.pages);
    } else {
      // A refused count must still say why.
      EXPECT_NE(counted.error().text(), "");
    }

    auto stamped = stamp(stamp_request(path, {stamp_spec("XREF0001", numerel::BottomRight)}));
    if (stamped) {
      auto saved = save(std::move(*stamped));
      if (saved) {
        const Qpdf after = qpdf_pages(path);
        // A stamp that saved implies qpdf could read the file both before and after.
        EXPECT_TRUE(after.read && qpdf.read);
        EXPECT_EQ(after.pages, qpdf.pages);
        EXPECT_NE(page_text(path, 1).find("XREF0001"), std::string::npos);
        // Skips the unchanged-bytes check, which holds only when the stamp or the save was
        // refused.
        continue;
      }
      EXPECT_NE(saved.error().text(), "");
    } else {
      EXPECT_NE(stamped.error().text(), "");
    }
    EXPECT_EQ(read_file(path), c.pdf) << "a refused stamp changed the file";
  }
}

// Deflates at level 9 into a buffer of compressBound bytes, then shrinks it to the size zlib
// wrote; a failure is recorded but the output is still returned.
std::string deflated(const std::string& data) {
  uLongf size = ::compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(::compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), data.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// One stream decoding to 65 MiB passes the 64 MiB limit for a single stream; five of 60 MiB reach
// 300 MiB, past the 256 MiB total. The count must refuse with the message, and the stamp with the
// same code and message.
TEST(ObjectStreamLimits, CountAndStampRefuseAlike) {
  TempDir dir;
  const struct {
    const char* name;
    std::size_t streams;
    std::size_t padding;  // blanks in each stream, after its one object
    const char* message;
  } cases[] = {
      {"one stream over 64 MiB", 1, std::size_t{65} << 20,
       "the object stream 5 0 R is larger than 64 MiB"},
      {"five streams of 60 MiB", 5, std::size_t{60} << 20,
       "the object streams decode to more than 256 MiB together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The page and its resources lie at offsets; each object stream holds one unused object.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", "<< >>"};
    for (std::size_t i = 0; i < c.streams; ++i) {
      // The blanks decode to tens of MiB but deflate to a small stream, so the file on disk stays
      // small.
      const std::string data =
          deflated(fmt::format("{} 0 (unused)", 100 + i) + std::string(c.padding, ' '));
      objects.push_back(
          fmt::format("<< /Type /ObjStm /N 1 /First 8 /Filter /FlateDecode "
                      "/Length {} >>\nstream\n{}\nendstream",
                      data.size(), data));
    }
    std::string pdf = pdf_of_objects(objects);
    // The unused objects are listed in an update's cross-reference stream.
    const std::size_t prev = std::stoul(pdf.substr(pdf.rfind("startxref") + 10));
    const std::size_t xref = pdf.size();
    std::string table;
    for (std::size_t i = 0; i < c.streams; ++i)
      table += std::string{'\2', '\0', static_cast<char>(5 + i), '\0'};
    // The update's stream follows objects 100 onward, /Size is one past it, and /Index [100 n]
    // lists just the unused objects.
    pdf += fmt::format(
        "{} 0 obj\n<< /Type /XRef /Size {} /Index [100 {}] /W [1 2 1] /Root 1 0 R "
        "/Prev {} /Length {} >>\nstream\n",
        100 + c.streams, 101 + c.streams, c.streams, prev, table.size());
    pdf += table + fmt::format("\nendstream\nendobj\nstartxref\n{}\n%%EOF\n", xref);
    const auto path = dir / "big.pdf";
    write_file(path, pdf);

    numerel::CountPagesRequest request;
    *request.mutable_file_path() = numerlib::server::os_string_from_path(path);
    auto counted = server::count_file_pages(request);
    // The unexpected page count goes into the message if the count succeeds.
    ASSERT_FALSE(counted) << "counted " << counted->page_count();
    EXPECT_NE(counted.error().message().notes().at("message").find(c.message), std::string::npos)
        << counted.error().text();

    auto stamped = stamp(stamp_request(path, {stamp_spec("BIG0001", numerel::BottomRight)}));
    ASSERT_FALSE(stamped);
    // Count and stamp must fail with the same code, so neither is looser about the limits than the
    // other.
    EXPECT_EQ(stamped.error().code(), counted.error().code());
    EXPECT_NE(stamped.error().text().find(c.message), std::string::npos) << stamped.error().text();
  }
}

}  // namespace
}  // namespace numerengine::testing
