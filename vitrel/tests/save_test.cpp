#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "tool_output.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/objcache.hpp"
#include "vitrel/ref_array.hpp"
#include "vitrel/text_writer.hpp"

namespace Cos {
namespace {

using testing_support::TempFolder;
using testing_support::wide_path;

class CosSave : public testing_support::DocTest {};

// Object numbers of the "N G obj" lines of a file, in file order.
std::vector<std::uint32_t> written_objects(const std::string& file) {
  static const std::regex header("(^|\n)([0-9]+) 0 obj\n");
  std::vector<std::uint32_t> numbers;
  for (auto it = std::sregex_iterator(file.begin(), file.end(), header);
       it != std::sregex_iterator(); ++it)
    numbers.push_back(static_cast<std::uint32_t>(std::stoul((*it)[2])));
  return numbers;
}

TEST_F(CosSave, ASaveThatCannotReachTheDiskFails) {
  // /dev/full takes writes into the FILE buffer and fails them when they are flushed.
  const RefCPtr<Doc> full = Doc::Create(u"/dev/full", true);
  try {
    full->Save("%PDF-1.4\n");
    FAIL();
  } catch (const WriterError& error) {
    EXPECT_STREQ(error.what(), "There was an error while writing to the stream.");
  }
  full->Close();
}

TEST_F(CosSave, OnlyAnOpenReadWriteFileCanBeSaved) {
  EXPECT_THROW(doc->Save("%PDF-1.4\n"), CantAppendStreamError);
  TempFolder folder;
  const RefCPtr<Doc> created = Doc::Create(wide_path(folder.path() / "closed.pdf"), false);
  created->Close();
  try {
    created->Save("%PDF-1.4\n");
    FAIL();
  } catch (const CantAppendStreamError& error) {
    EXPECT_STREQ(error.what(), "The file was opened in read only mode.  It can't be appended.");
  }
}

// Discards what is written and reports positions from a base just below 4 GiB.
class FarOffsetBuffer : public std::streambuf {
 public:
  explicit FarOffsetBuffer(std::uint64_t base) : m_position(base) {}

 protected:
  int_type overflow(int_type c) override {
    ++m_position;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    m_position += static_cast<std::uint64_t>(count);
    return count;
  }
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
    return static_cast<off_type>(m_position);
  }

 private:
  std::uint64_t m_position;
};

TEST_F(CosSave, OffsetsPast4GiBKeepTheirValueAndPastTenDigitsAreRefused) {
  // Past 32 bits the offsets are recorded as they are, not wrapped.
  const std::uint64_t past_32_bits = std::uint64_t{1} << 32;
  other_doc->AddStream(std::string(40, 'x'));
  FarOffsetBuffer far(past_32_bits);
  std::ostream fits(&far);
  other_doc->Write(fits, "%PDF-1.4\n", nullptr);
  // Past what the stream already holds: the update's line feed, then the header.
  EXPECT_EQ(other_doc->GetXRefTable().Get(2).offset, past_32_bits + 1 + 9);

  // An object that would start past the ten digits of an entry is refused.
  for (int i = 0; i < 3; ++i) doc->AddStream(std::string(40, 'x'));
  FarOffsetBuffer beyond(TextWriter::kMaxOffset - 100);
  std::ostream out(&beyond);
  EXPECT_THROW(doc->Write(out, "%PDF-1.4\n", nullptr), FileTooLargeError);
  EXPECT_EQ(doc->GetXRefTable().Size(), 0u) << "a failed save records no section";
}

// Objects written as they are finished leave the cache and are not written again; a Kids array
// of references kept as number runs writes each one; qpdf takes the file.
TEST_F(CosSave, ObjectsWrittenEarlyLeaveTheCacheAndAreWrittenOnce) {
  TempFolder folder;
  const auto path = folder.path() / "early.pdf";
  const RefCPtr<Doc> early = Doc::Create(wide_path(path), false);
  const RefCPtr<Obj> catalog = early->GetTrailer()->Get("Root");
  catalog->Set("Type", NewName(early, "Catalog"));
  const RefCPtr<Obj> pages = early->AddIndirect(NewDict(early));
  catalog->Set("Pages", pages);
  pages->Set("Type", NewName(early, "Pages"));
  pages->Set("Kids", NewRefArray(early));
  const RefCPtr<Obj> media_box = early->AddIndirect(NewArray(early));
  for (const std::int32_t value : {0, 0, 10, 10}) media_box->PushBack(NewNumber(early, value));
  early->StartWriting("%PDF-1.4\n");
  const std::size_t cached = early->GetCache().Count();
  for (int i = 0; i < 300; ++i) {
    const RefCPtr<Obj> page = early->AddIndirect(NewDict(early));
    page->Set("Type", NewName(early, "Page"));
    page->Set("Parent", pages);
    page->Set("MediaBox", media_box);
    pages->Get("Kids")->PushBack(page);
    early->WriteNow(page);
  }
  EXPECT_EQ(early->GetCache().Count(), cached) << "no page stays";
  pages->Set("Count", NewNumber(early, 300));
  early->Save("%PDF-1.4\n");
  early->Close();
  const std::string file = numerel_test::read_file(path);
  EXPECT_EQ(file.find("%PDF-1.4\n"), 0u);
  EXPECT_EQ(file.find("%PDF-1.4", 1), std::string::npos) << "one header";
  const std::vector<std::uint32_t> order = written_objects(file);
  EXPECT_EQ(order.size(), 303u);
  EXPECT_EQ(order.front(), 4u) << "the first page is written first";
  std::vector<int> times(304, 0);
  for (const std::uint32_t n : order) ++times.at(n);
  for (std::uint32_t n = 1; n <= 303; ++n) ASSERT_EQ(times[n], 1) << n;
  const auto check = testing_support::run_tool({"qpdf", "--show-npages", path.string()});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "300\n");
}

TEST_F(CosSave, TenThousandObjectsThroughTheCacheAreEachWrittenOnce) {
  TempFolder folder;
  const auto path = folder.path() / "many.pdf";
  const RefCPtr<Doc> many = Doc::Create(wide_path(path), false);
  testing_support::add_page_tree(many);
  for (std::int32_t i = 0; i < 10000; ++i) many->AddIndirect(NewNumber(many, i));
  const std::uint32_t total = many->NextObjectNumber() - 1;
  std::vector<std::uint32_t> cache_order;
  for (const RefCPtr<Obj>& obj : many->GetCache()) cache_order.push_back(obj->GetKey().number);
  many->Save("%PDF-1.4\n");
  many->Close();
  const std::string file = numerel_test::read_file(path);
  // Pinned objects first (the most recently pinned leading), as the cache lists them.
  const std::vector<std::uint32_t> order = written_objects(file);
  EXPECT_EQ(order, cache_order);
  ASSERT_EQ(order.size(), total);
  std::vector<int> times(total + 1, 0);
  for (const std::uint32_t n : order) ++times.at(n);
  for (std::uint32_t n = 1; n <= total; ++n) ASSERT_EQ(times[n], 1) << n;
  EXPECT_EQ(order.front(), total - ObjCache::kCapacity);
  const auto check = testing_support::run_tool({"qpdf", "--check", path.string()});
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace Cos
