// How often the document's file is read and written: objects near each other come from one
// read, and an update goes out in one write, whatever the number of objects.
#include <gtest/gtest.h>

#include <memory>

#include "buffered_writer.hpp"
#include "cos/document.hpp"
#include "cos/save.hpp"
#include "pdf_builder.hpp"
#include "render.hpp"
#include "save_fixtures.hpp"
#include "tool_run.hpp"

namespace quirepdf::cos {
namespace {

using quirepdf::testing::PdfBuilder;

struct Calls {
  int reads = 0;
  int writes = 0;
  std::uint64_t bytes_read = 0;
};

// A file in memory that buffers as a file on disk would, and counts the calls it gets.
class CountingFile final : public ReadWriteSeek {
 public:
  CountingFile(std::string bytes, std::shared_ptr<Calls> calls)
      : memory_(std::move(bytes)), calls_(std::move(calls)) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    ++calls_->reads;
    auto count = memory_.read(buffer);
    if (count) calls_->bytes_read += *count;
    return count;
  }
  std::expected<std::size_t, platform::IoError> write(std::string_view bytes) override {
    ++calls_->writes;
    return memory_.write(bytes);
  }
  std::expected<std::uint64_t, platform::IoError> seek(SeekFrom from,
                                                       std::int64_t offset) override {
    return memory_.seek(from, offset);
  }
  std::expected<void, platform::IoError> flush() override { return {}; }
  std::expected<void, platform::IoError> set_len(std::uint64_t length) override {
    return memory_.set_len(length);
  }
  std::expected<void, platform::IoError> sync() override { return {}; }
  bool wants_buffer() const override { return true; }
  const std::string& bytes() const { return memory_.bytes(); }

 private:
  MemoryReadWriteSeek memory_;
  std::shared_ptr<Calls> calls_;
};

std::string body_of(std::uint32_t number) {
  return fmt::format("<</N {}/Pad(page {:04})>>", number, number);
}

// A catalog, `count` small objects one after the other, and one array larger than any read.
std::string many_objects_pdf(std::uint32_t count, std::uint32_t array_length) {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>").object(2, "<</Type/Pages/Kids[]/Count 0>>");
  for (std::uint32_t number = 3; number < 3 + count; ++number) pdf.object(number, body_of(number));
  std::string array = "[";
  for (std::uint32_t i = 0; i < array_length; ++i) array += fmt::format("{} ", i);
  pdf.object(3 + count, array + "]");
  const auto xref = pdf.classic_xref(fmt::format("/Size {}/Root 1 0 R", 4 + count));
  return pdf.startxref(xref).bytes();
}

Document load_counted(const std::string& bytes, const std::shared_ptr<Calls>& calls) {
  auto document = Document::load(std::make_unique<CountingFile>(bytes, calls), "counted.pdf");
  if (!document) ADD_FAILURE() << document.error().text();
  return std::move(*document);
}

TEST(FileAccess, ObjectsNearEachOtherComeFromOneReadAndNeverFromStaleBytes) {
  constexpr std::uint32_t kCount = 2000;
  constexpr std::uint32_t kArrayLength = 20000;  // about 110 KB
  const std::string bytes = many_objects_pdf(kCount, kArrayLength);
  auto calls = std::make_shared<Calls>();
  Document document = load_counted(bytes, calls);
  calls->reads = 0;

  for (std::uint32_t number = 3; number < 3 + kCount; ++number) {
    auto object = document.get_object({number, 0});
    ASSERT_TRUE(object) << object.error().text();
    const Dictionary* dictionary = object->as_dictionary();
    ASSERT_NE(dictionary, nullptr) << number;
    ASSERT_NE(dictionary->get("N"), nullptr) << number;
    ASSERT_EQ(dictionary->get("N")->as_number(), std::optional<double>(number));
  }
  auto array = document.get_object({3 + kCount, 0});
  ASSERT_TRUE(array);
  ASSERT_NE(array->as_array(), nullptr);
  ASSERT_EQ(array->as_array()->size(), kArrayLength);
  EXPECT_EQ((*array->as_array())[kArrayLength - 1].as_number(),
            std::optional<double>(kArrayLength - 1));
  // Some 150 KB of objects: a read per block of 16 KiB, and not one per object.
  EXPECT_LE(calls->reads, static_cast<int>(bytes.size() / (16 * 1024)) + 4);

  // Bytes changed by another use of the file are read afresh, not from what was read before.
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>").object(2, "<</A 1>>").object(3, "<</B 2>>");
  const auto xref = pdf.classic_xref("/Size 4/Root 1 0 R");
  const std::string small = pdf.startxref(xref).bytes();
  Document reread = load_counted(small, calls);
  ASSERT_TRUE(reread.get_object({2, 0}));
  {
    TakenFile file(reread.file(), "test");
    const std::size_t at = small.find("<</B 2>>");
    ASSERT_TRUE(file->seek_to(at));
    ASSERT_TRUE(file->write("<</B 7>>"));
  }
  auto changed = reread.get_object({3, 0});
  ASSERT_TRUE(changed);
  EXPECT_EQ(display_rendered(*changed), "<</B 7>>");
}

// A page tree as writers that stream their pages lay it down: the pages first, then the nodes
// above them, and one content stream that every page shares at the start. A walk reads a node,
// its pages, the next node and so on, switching places all the time; each place is read in file
// order, and the file must not be read again at every switch.
TEST(FileAccess, AWalkThatSwitchesBetweenPlacesReadsTheFileAboutOnce) {
  constexpr std::uint32_t kPages = 3000;
  constexpr std::uint32_t kFanout = 10;
  constexpr std::uint32_t kFirstPage = 4;
  constexpr std::uint32_t kFirstNode = kFirstPage + kPages;
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>")
      .object(3, "<</Length 17>>\nstream\nBT (shared) Tj ET\nendstream");
  for (std::uint32_t i = 0; i < kPages; ++i)
    pdf.object(kFirstPage + i,
               fmt::format("<</Type/Page/Parent {} 0 R/Contents 3 0 R/Resources<<>>>>",
                           kFirstNode + i / kFanout));
  std::string root_kids;
  for (std::uint32_t node = 0; node < kPages / kFanout; ++node) {
    std::string kids;
    for (std::uint32_t i = 0; i < kFanout; ++i)
      kids += fmt::format("{} 0 R ", kFirstPage + node * kFanout + i);
    pdf.object(kFirstNode + node,
               fmt::format("<</Type/Pages/Parent 2 0 R/Count {}/Kids[{}]>>", kFanout, kids));
    root_kids += fmt::format("{} 0 R ", kFirstNode + node);
  }
  pdf.object(2, fmt::format("<</Type/Pages/Count {}/Kids[{}]>>", kPages, root_kids));
  const auto xref =
      pdf.classic_xref(fmt::format("/Size {}/Root 1 0 R", kFirstNode + kPages / kFanout));
  const std::string bytes = pdf.startxref(xref).bytes();
  auto calls = std::make_shared<Calls>();
  Document document = load_counted(bytes, calls);
  calls->bytes_read = 0;

  ASSERT_TRUE(document.get_object({2, 0}));
  for (std::uint32_t node = 0; node < kPages / kFanout; ++node) {
    ASSERT_TRUE(document.get_object({kFirstNode + node, 0}));
    for (std::uint32_t i = 0; i < kFanout; ++i) {
      const std::uint32_t page = kFirstPage + node * kFanout + i;
      auto object = document.get_object({page, 0});
      ASSERT_TRUE(object) << page;
      const Object* contents = object->as_dictionary()->get("Contents");
      ASSERT_NE(contents, nullptr) << page;
      auto content = document.get_object_once(*contents->as_ref());
      ASSERT_TRUE(content) << page;
      ASSERT_NE(content->as_stream(), nullptr) << page;
    }
  }
  EXPECT_LE(calls->bytes_read, 2 * bytes.size());
}

// Not a write an object: the update goes out in buffers of BufferedWriter::kCapacity, each
// full but the last.
TEST(FileAccess, AnUpdateOfManyObjectsGoesOutInFullBuffers) {
  auto calls = std::make_shared<Calls>();
  Document document = load_counted(quirepdf::testing::small_pdf(), calls);
  Array kids;
  for (int i = 0; i < 3000; ++i)
    kids.push(
        Object(Id{document.add_object(Object::parens_string(fmt::format("object {}", i))), 0}));
  document.update_object(
      2, 0,
      Object(Dictionary{{Name::from_static("Type"), Object::name("Pages")},
                        {Name::from_static("Kids"), Object(Array{})},
                        {Name::from_static("Count"), Object::number(0)},
                        {Name::from_static("Objects"), Object(std::move(kids))}}),
      MutateOptions{});
  calls->writes = 0;
  auto rng = boxed_thread_rng();
  auto saved = save_changes(document, "", *rng);
  ASSERT_TRUE(saved) << saved.error().text();

  std::string written;
  {
    TakenFile file(document.file(), "test");
    written = dynamic_cast<CountingFile&>(*file).bytes();
  }
  const std::size_t update = written.size() - quirepdf::testing::small_pdf().size();
  ASSERT_GT(update, BufferedWriter::kCapacity);
  EXPECT_EQ(calls->writes, (update + BufferedWriter::kCapacity - 1) / BufferedWriter::kCapacity);
  quirepdf::testing::TempDir folder;
  const auto path = folder.write("saved.pdf", written);
  const auto checked = quirepdf::testing::run_tool_capturing({"qpdf", "--check", path.string()});
  EXPECT_NE(checked.out.find("No syntax or stream encoding errors"), std::string::npos)
      << checked.out;
  const auto last =
      quirepdf::testing::run_tool_capturing({"qpdf", "--show-object=3002", path.string()});
  EXPECT_EQ(last.out, "(object 2999)\n");
}

}  // namespace
}  // namespace quirepdf::cos
