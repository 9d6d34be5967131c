#include "dense_pdf.hpp"

#include <zlib.h>

#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace numerengine::testing {
namespace {

// The predictor's row for pages: a multiple of every record and entry width below, so that
// each row starts at the same place of a record as the row above. Nodes take a row each.
constexpr std::size_t kColumns = 1200;
constexpr std::uint32_t kKidsPerNode = 1000;
constexpr std::uint32_t kNodesPerStream = 100;
constexpr std::uint32_t kPagesPerStream = 100000;
constexpr std::size_t kHeaderPair = 20;
constexpr std::size_t kPageRecord = 40;
constexpr std::size_t kNodeRecord = 12 * kColumns;

// `text` with blanks after it up to `width` bytes.
std::string exactly(std::string text, std::size_t width) {
  if (text.size() > width) throw std::logic_error("record too short for " + text);
  text.resize(width, ' ');
  return text;
}

// `text` with blanks after it up to a whole number of rows.
std::string whole_rows(std::string text, std::size_t columns = kColumns) {
  return exactly(text, (text.size() + columns - 1) / columns * columns);
}

// Each row as the PNG Up predictor writes it: a tag byte 2, then each byte less the byte above.
std::string up_predicted(std::string_view data, std::size_t columns) {
  std::string out(data.size() + data.size() / columns, '\0');
  char* to = out.data();
  for (std::size_t row = 0; row < data.size(); row += columns) {
    *to++ = 2;
    const char* from = data.data() + row;
    for (std::size_t i = 0; i < columns; ++i)
      *to++ = static_cast<char>(from[i] - (row == 0 ? 0 : from[i - columns]));
  }
  return out;
}

std::string kid_list(std::uint32_t first, std::uint32_t count) {
  std::string list;
  for (std::uint32_t kid = first; kid < first + count; ++kid)
    list += fmt::format("{:07} 0 R ", kid);
  return list;
}

// A file being written, with the cross-reference row of each object: type, field 2, field 3.
class DenseWriter {
 public:
  explicit DenseWriter(std::uint32_t size) : rows_(size, Row{0, 0, 0}) { rows_[0] = {0, 0, 65535}; }

  void add_plain(std::uint32_t number, std::string_view body) {
    rows_[number] = {1, pdf_.size(), 0};
    pdf_ += fmt::format("{} 0 obj\n{}\nendobj\n", number, body);
  }

  // Objects numbered from `first` on, each in a record of `record` bytes, stored as object
  // stream `number` in rows of `columns` bytes.
  void add_object_stream(std::uint32_t number, std::uint32_t first,
                         const std::vector<std::string>& texts, std::size_t record,
                         std::size_t columns) {
    std::string header;
    std::string body;
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
      header += exactly(fmt::format("{:07} {:09}", first + i, i * record), kHeaderPair);
      body += exactly(texts[i], record);
      rows_[first + i] = {2, number, i};
    }
    header = whole_rows(std::move(header), columns);
    const std::string data =
        deflated(up_predicted(header + whole_rows(std::move(body), columns), columns));
    add_plain(number, fmt::format("<</Type/ObjStm/N {}/First {}/Filter/FlateDecode/DecodeParms"
                                  "<</Predictor 12/Columns {}>>/Length {}>>\nstream\n{}\nendstream",
                                  texts.size(), header.size(), columns, data.size(), data));
  }

  // Objects `first` to `end` (not included) in use at the place of object `number`.
  void same_place(std::uint32_t first, std::uint32_t end, std::uint32_t number) {
    for (std::uint32_t n = first; n < end; ++n) rows_[n] = rows_[number];
  }

  // Writes the cross-reference stream as the last object and ends the file.
  std::string finish() {
    const auto number = static_cast<std::uint32_t>(rows_.size() - 1);
    const std::size_t offset = pdf_.size();
    rows_[number] = {1, offset, 0};
    std::string table;
    for (const Row& row : rows_) {
      table.push_back(static_cast<char>(row[0]));
      for (const std::uint64_t field : {row[1], row[2]})
        for (int shift = 24; shift >= 0; shift -= 8)
          table.push_back(static_cast<char>(field >> shift));
    }
    const std::string data = deflated(up_predicted(table, 9));
    pdf_ += fmt::format(
        "{} 0 obj\n<</Type/XRef/Size {}/W[1 4 4]/Root 1 0 R/Filter/FlateDecode"
        "/DecodeParms<</Predictor 12/Columns 9>>/Length {}>>\nstream\n",
        number, rows_.size(), data.size());
    pdf_ += data;
    pdf_ += fmt::format("\nendstream\nendobj\nstartxref\n{}\n%%EOF\n", offset);
    return std::move(pdf_);
  }

 private:
  using Row = std::array<std::uint64_t, 3>;
  std::string pdf_ = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
  std::vector<Row> rows_;
};

}  // namespace

std::string deflated(const std::string& data) {
  uLongf size = ::compressBound(data.size());
  std::string out(size, '\0');
  if (::compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), data.size(), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

DensePdf dense_pdf(std::uint32_t pages, std::uint64_t stated_count) {
  const std::uint32_t nodes = (pages + kKidsPerNode - 1) / kKidsPerNode;
  const std::uint32_t node_streams = (nodes + kNodesPerStream - 1) / kNodesPerStream;
  const std::uint32_t page_streams = (pages + kPagesPerStream - 1) / kPagesPerStream;
  // 1 the catalog, 2 the root, then the nodes, the pages, the object streams (the root's,
  // the nodes', the pages') and last the cross-reference stream.
  const std::uint32_t first_node = 3;
  const std::uint32_t first_page = first_node + nodes;
  const std::uint32_t root_stream = first_page + pages;
  const std::uint32_t first_node_stream = root_stream + 1;
  const std::uint32_t first_page_stream = first_node_stream + node_streams;
  const std::uint32_t size = first_page_stream + page_streams + 1;
  DenseWriter writer(size);

  writer.add_plain(1, "<</Type/Catalog/Pages 2 0 R>>");
  const std::string root =
      exactly(fmt::format("<</Type/Pages/Count {}/MediaBox[0 0 612 792]/Kids[", stated_count),
              kColumns) +
      kid_list(first_node, nodes) + "]>>";
  writer.add_object_stream(root_stream, 2, {root}, whole_rows(root).size(), kColumns);

  for (std::uint32_t stream = 0; stream < node_streams; ++stream) {
    std::vector<std::string> texts;
    const std::uint32_t first = stream * kNodesPerStream;
    for (std::uint32_t node = first; node < std::min(nodes, first + kNodesPerStream); ++node) {
      const std::uint32_t kids = std::min(kKidsPerNode, pages - node * kKidsPerNode);
      texts.push_back(
          exactly(fmt::format("<</Type/Pages/Parent 2 0 R/Count {}/Kids[", kids), kColumns) +
          kid_list(first_page + node * kKidsPerNode, kids) + "]>>");
    }
    writer.add_object_stream(first_node_stream + stream, first_node + first, texts, kNodeRecord,
                             kNodeRecord);
  }

  for (std::uint32_t stream = 0; stream < page_streams; ++stream) {
    std::vector<std::string> texts;
    const std::uint32_t first = stream * kPagesPerStream;
    for (std::uint32_t page = first; page < std::min(pages, first + kPagesPerStream); ++page)
      texts.push_back(
          fmt::format("<</Type/Page/Parent {:07} 0 R>>", first_node + page / kKidsPerNode));
    writer.add_object_stream(first_page_stream + stream, first_page + first, texts, kPageRecord,
                             kColumns);
  }
  return {writer.finish(), size - 1};
}

std::string one_place_pdf(std::uint32_t listed) {
  DenseWriter writer(listed + 5);
  writer.add_plain(1, "<</Type/Catalog/Pages 2 0 R>>");
  writer.add_plain(2, fmt::format("<</Type/Pages/Count {}/Kids[3 0 R]>>", listed));
  writer.add_plain(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
  writer.same_place(4, listed + 4, 3);
  return writer.finish();
}

}  // namespace numerengine::testing
