// The memory ceiling of a request, through the real engine: small files whose objects would
// take many times their size are refused by name, the engine's peak memory (its VmHWM) stays
// near the ceiling, the engine answers the next request, and after every reply it holds no
// more than it did before the request. The engine runs with a low ceiling, so that the files
// reach it quickly under the sanitizers.
#include <zlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include "dense_pdf.hpp"
#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "server/os_string.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kCeiling = 32 * kMiB;
constexpr const char* kRefusal = "the document needs more than 32 MiB of memory";

// What the engine's resident memory may rise by at its peak: the ceiling, which counts the
// request's message and the allocator's headers, and beyond it the last block taken before a
// check and the program's other pages. Under AddressSanitizer every block also carries its red
// zones and shadow, and freed blocks wait in quarantine before their memory is used again.
// What a request that took the whole ceiling may leave resident once it has been answered: the
// heap's free memory goes back to the system before the reply. The sanitizer keeps the shadow
// of what was freed, and its allocator's own records.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kPeakAllowance = 3 * kCeiling + 48 * kMiB;
constexpr std::size_t kLeftAllowance = 24 * kMiB;
#else
constexpr std::size_t kPeakAllowance = kCeiling + 8 * kMiB;
constexpr std::size_t kLeftAllowance = 8 * kMiB;
#endif

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// One page whose catalog (object 2) lies in object stream 1, with `filler` after it in the
// stream: the whole stream is parsed when the catalog is read.
std::string object_stream_pdf(const std::string& filler) {
  const std::string header = "2 0 ";
  const std::string data = deflated(header + "<</Type/Catalog/Pages 3 0 R>>\n" + filler);
  std::string pdf = "%PDF-1.5\n";
  std::vector<std::size_t> offsets;
  offsets.push_back(pdf.size());
  pdf +=
      fmt::format("1 0 obj\n<</Type/ObjStm/N 1/First {}/Filter/FlateDecode/Length {}>>\nstream\n",
                  header.size(), data.size());
  pdf += data + "\nendstream\nendobj\n";
  offsets.push_back(pdf.size());
  pdf += "3 0 obj\n<</Type/Pages/Kids[4 0 R]/Count 1>>\nendobj\n";
  offsets.push_back(pdf.size());
  pdf += "4 0 obj\n<</Type/Page/Parent 3 0 R/MediaBox[0 0 612 792]>>\nendobj\n";
  const std::size_t xref = pdf.size();
  // Rows of type, field 2 (4 bytes), field 3 (1 byte) for objects 0 to 5.
  std::string rows;
  const auto row = [&](int type, std::uint32_t field, int third) {
    rows.push_back(static_cast<char>(type));
    for (int shift = 24; shift >= 0; shift -= 8) rows.push_back(static_cast<char>(field >> shift));
    rows.push_back(static_cast<char>(third));
  };
  row(0, 0, 255);
  row(1, static_cast<std::uint32_t>(offsets[0]), 0);
  row(2, 1, 0);
  row(1, static_cast<std::uint32_t>(offsets[1]), 0);
  row(1, static_cast<std::uint32_t>(offsets[2]), 0);
  row(1, static_cast<std::uint32_t>(xref), 0);
  pdf += fmt::format("5 0 obj\n<</Type/XRef/Size 6/W[1 4 1]/Root 2 0 R/Length {}>>\nstream\n",
                     rows.size());
  pdf += rows + "\nendstream\nendobj\n";
  pdf += fmt::format("startxref\n{}\n%%EOF\n", xref);
  return pdf;
}

// One page whose newest cross-reference stream has `older` sections before it, each of `rows`
// free entries of three zero bytes: a few kilobytes compressed, all held while the document is
// open.
std::string xref_chain_pdf(int older, std::uint32_t rows) {
  std::string pdf = "%PDF-1.5\n";
  std::vector<std::size_t> offsets{0};
  for (const char* body : {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                           "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"}) {
    offsets.push_back(pdf.size());
    pdf += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size() - 1, body);
  }
  const std::string zeros = deflated(std::string(std::size_t{3} * rows, '\0'));
  std::optional<std::size_t> previous;
  for (int i = 0; i < older; ++i) {
    const std::size_t offset = pdf.size();
    pdf += fmt::format("{} 0 obj\n<</Type/XRef/Size {}/W[1 1 1]/Filter/FlateDecode/Length {}{}>>\n",
                       4 + i, rows, zeros.size(),
                       previous ? fmt::format("/Prev {}", *previous) : std::string());
    pdf += "stream\n" + zeros + "\nendstream\nendobj\n";
    previous = offset;
  }
  const std::size_t xref = pdf.size();
  std::string table;
  const auto row = [&](int type, std::size_t field, int third) {
    table.push_back(static_cast<char>(type));
    for (int shift = 24; shift >= 0; shift -= 8) table.push_back(static_cast<char>(field >> shift));
    table.push_back(static_cast<char>(third));
  };
  row(0, 0, 255);
  for (int i = 1; i <= 3; ++i) row(1, offsets[i], 0);
  row(1, xref, 0);
  pdf += fmt::format("4 0 obj\n<</Type/XRef/Size 5/W[1 4 1]/Root 1 0 R/Prev {}/Length {}>>\n",
                     *previous, table.size());
  pdf += "stream\n" + table + "\nendstream\nendobj\n";
  pdf += fmt::format("startxref\n{}\n%%EOF\n", xref);
  return pdf;
}

// `head`, then `unit` `times` over, deflated piece by piece: content of hundreds of megabytes
// made without holding it.
std::string deflated_run(std::string_view head, std::string_view unit, std::size_t times) {
  z_stream zlib{};
  if (deflateInit(&zlib, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit");
  std::string out;
  std::string buffer(std::size_t{1} << 16, '\0');
  const auto feed = [&](std::string_view bytes, int flush) {
    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zlib.avail_in = static_cast<uInt>(bytes.size());
    do {
      zlib.next_out = reinterpret_cast<Bytef*>(buffer.data());
      zlib.avail_out = static_cast<uInt>(buffer.size());
      deflate(&zlib, flush);
      out.append(buffer.data(), buffer.size() - zlib.avail_out);
    } while (zlib.avail_out == 0);
  };
  feed(head, Z_NO_FLUSH);
  const std::string block = repeated(unit, 1024);
  for (std::size_t i = 0; i < times / 1024; ++i) feed(block, Z_NO_FLUSH);
  feed(repeated(unit, times % 1024), Z_FINISH);
  deflateEnd(&zlib);
  return out;
}

// One page whose content stream is the FlateDecode `data`.
std::string flate_content_pdf(const std::string& data) {
  return pdf_of_objects({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>",
      fmt::format("<</Filter/FlateDecode/Length {}>>\nstream\n{}\nendstream", data.size(), data),
  });
}

// One page whose content stream decodes to `content`.
std::string content_pdf(const std::string& content) { return flate_content_pdf(deflated(content)); }

std::size_t status_kib(pid_t pid, std::string_view field) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::stoull(line.substr(field.size() + 1)) * 1024;
  ADD_FAILURE() << field << " not found";
  return 0;
}

// A served engine with the low ceiling, whose peak memory is measured for each request.
class Ceiling : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.emplace(dir.path(), std::vector<std::string>{"run-server", socket.string()},
                   std::map<std::string, std::optional<std::string>>{
                       {"XDG_DATA_HOME", (dir / "data").string()},
                       {"NUMERENGINE_LOG", "warn"},
                       {"NUMERENGINE_TEST_MEMORY_CEILING", std::to_string(kCeiling)}});
    client = connect_when_listening(socket);
    ASSERT_TRUE(client);
    write_file(files / "plain.pdf", simple_pdf(3));
  }

  // The answer, and how far the engine's resident memory rose above where it stood before.
  std::pair<numerel::ResponseWrapper, std::size_t> measured(
      const numerel::RequestWrapper& request) {
    const pid_t pid = engine->pid();
    // "5" sets the peak back to the memory resident now.
    std::ofstream(fmt::format("/proc/{}/clear_refs", pid)) << "5";
    const std::size_t before = status_kib(pid, "VmRSS:");
    numerel::ResponseWrapper response = exchange(*client, request);
    const std::size_t peak = status_kib(pid, "VmHWM:");
    return {std::move(response), peak > before ? peak - before : 0};
  }

  // The engine's resident memory now.
  std::size_t resident() const { return status_kib(engine->pid(), "VmRSS:"); }

  // The engine still answers: a count of a plain file.
  void expect_still_serving() {
    const numerel::ResponseWrapper counted =
        exchange(*client, count_request(files / "plain.pdf", "next"));
    ASSERT_TRUE(counted.has_count_pages()) << counted.DebugString();
    EXPECT_EQ(counted.count_pages().page_count(), 3u);
  }

  numerel::RequestWrapper stamp_wrapper(const numerel::StampRequest& request) {
    numerel::RequestWrapper wrapper;
    wrapper.set_id("stamp");
    wrapper.set_uri("/nmv/stamp");
    *wrapper.mutable_stamp() = request;
    return wrapper;
  }

  TempDir dir;
  TempDir files;
  std::filesystem::path socket = dir / "engine.sock";
  std::optional<EngineProcess> engine;
  std::optional<platform::LocalStream> client;
};

void expect_refused(const numerel::ResponseWrapper& response, const char* name) {
  ASSERT_TRUE(response.has_error()) << name << ": " << response.DebugString();
  EXPECT_EQ(response.error().error_code(), numerel::OtherIoError) << name;
  EXPECT_EQ(response.error().notes().at("message"), kRefusal) << name;
}

TEST_F(Ceiling, SmallFilesOfManyObjectsAreRefusedByNameWithinTheCeiling) {
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      // 3 million numbers: 6 MB of text, 150 MB of objects.
      {"tiny-objects.pdf", object_stream_pdf(repeated("0 ", 3'000'000))},
      // Arrays nested 200 deep, 20,000 times over: each empty array takes a list of its own.
      {"nested-arrays.pdf",
       object_stream_pdf(repeated(repeated("[", 200) + repeated("]", 200), 20'000))},
      // One dictionary of a million keys: 12 MB of text, 2.4 MB compressed.
      {"many-keys.pdf", object_stream_pdf([] {
         std::string keys = "<<";
         for (int i = 0; i < 1'000'000; ++i) keys += fmt::format("/k{:07} 0 ", i);
         return keys + ">>";
       }())},
      // Three cross-reference sections of 42 MB each.
      {"xref-chain.pdf", xref_chain_pdf(3, 14'000'000)},
  };
  for (const auto& c : cases) {
    const std::string& pdf = c.pdf;
    EXPECT_LT(pdf.size(), 3'000'000u) << c.name;
    write_file(files / c.name, pdf);
    const auto [response, rise] = measured(count_request(files / c.name, c.name));
    expect_refused(response, c.name);
    EXPECT_LT(rise, kPeakAllowance) << c.name;
    expect_still_serving();
  }
  client.reset();
  EXPECT_EQ(engine->wait(), 0);
}

TEST_F(Ceiling, AStampThatOutgrowsTheCeilingLeavesNothingToSave) {
  // 200,000 pages in a few hundred kilobytes; their stamps take far more than the ceiling.
  const DensePdf dense = dense_pdf(200'000, 200'000);
  write_file(files / "pages.pdf", dense.bytes);
  const std::vector<numerel::StampSpec> specs(200'000, stamp_spec("ABC", numerel::BottomRight));
  // The request's own message, some 25 MB, takes memory before the request begins, and counts
  // within its ceiling.
  const auto [response, rise] = measured(stamp_wrapper(stamp_request(files / "pages.pdf", specs)));
  expect_refused(response, "pages.pdf");
  EXPECT_LT(rise, kPeakAllowance);

  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  const numerel::ResponseWrapper saved = exchange(*client, save);
  ASSERT_TRUE(saved.has_error());
  EXPECT_EQ(saved.error().error_code(), numerel::NoPendingSave);
  EXPECT_EQ(read_file(files / "pages.pdf"), dense.bytes);
  expect_still_serving();
}

// Refused or not, a request that took the whole ceiling leaves the engine holding what it held
// before it, once it has answered: a refused stamp, a refused count, and an accepted stamp once
// it is saved.
TEST_F(Ceiling, EveryRequestGivesItsMemoryBackBeforeItsReply) {
  const DensePdf dense = dense_pdf(200'000, 200'000);
  write_file(files / "pages.pdf", dense.bytes);
  write_file(files / "tiny-objects.pdf", object_stream_pdf(repeated("0 ", 3'000'000)));
  // Its objects and stamps take about half the ceiling.
  const DensePdf accepted = dense_pdf(8'000, 8'000);
  write_file(files / "accepted.pdf", accepted.bytes);
  expect_still_serving();
  const std::size_t idle = resident();

  const auto [refused, rise] = measured(stamp_wrapper(stamp_request(
      files / "pages.pdf",
      std::vector<numerel::StampSpec>(200'000, stamp_spec("ABC", numerel::BottomRight)))));
  expect_refused(refused, "pages.pdf");
  EXPECT_GT(rise, kCeiling / 2) << "the stamp took too little to show its memory going back";
  EXPECT_LT(rise, kPeakAllowance);
  EXPECT_LT(resident(), idle + kLeftAllowance);

  expect_refused(exchange(*client, count_request(files / "tiny-objects.pdf", "tiny")),
                 "tiny-objects.pdf");
  EXPECT_LT(resident(), idle + kLeftAllowance);

  const numerel::ResponseWrapper stamped = exchange(
      *client, stamp_wrapper(stamp_request(files / "accepted.pdf",
                                           std::vector<numerel::StampSpec>(
                                               8'000, stamp_spec("ABC", numerel::BottomRight)))));
  ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  ASSERT_TRUE(exchange(*client, save).has_save());
  EXPECT_LT(resident(), idle + kLeftAllowance);
}

TEST_F(Ceiling, ContentOfMillionsOfOperatorsIsStampedWithinTheCeiling) {
  // Content is scanned as it decodes, never parsed into objects.
  write_file(files / "content.pdf", content_pdf(repeated("q 0 0 m Q\n", 2'000'000)));
  const auto [response, rise] = measured(stamp_wrapper(
      stamp_request(files / "content.pdf", {stamp_spec("ABC000001", numerel::BottomRight)})));
  ASSERT_TRUE(response.has_stamp()) << response.DebugString();
  EXPECT_EQ(response.stamp().page_stamped_count(), 1u);
  EXPECT_LT(rise, kPeakAllowance);

  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  ASSERT_TRUE(exchange(*client, save).has_save());
  EXPECT_NE(page_text(files / "content.pdf", 1).find("ABC000001"), std::string::npos);
}

TEST_F(Ceiling, ContentOfAnyLengthIsReadToItsEndForTheStatesItLeavesOpen) {
  // Two states opened around a scale, then 300 MiB of drawing (2 MB compressed): the stamp
  // closes both before it draws, or it would be drawn twice its size, off the page.
  const std::string unit = "0 0 m 1 1 l S\n%" + std::string(1009, 'x') + "\n";
  const std::size_t times = (std::size_t{300} << 20) / unit.size();
  const auto file = files / "long.pdf";
  write_file(file, flate_content_pdf(deflated_run("q 2 0 0 2 0 0 cm q\n", unit, times)));
  const auto [response, rise] =
      measured(stamp_wrapper(stamp_request(file, {stamp_spec("ABC000001", numerel::BottomRight)})));
  ASSERT_TRUE(response.has_stamp()) << response.DebugString();
  EXPECT_LT(rise, kPeakAllowance);

  numerel::RequestWrapper save;
  save.set_uri("/nmv/save");
  ASSERT_TRUE(exchange(*client, save).has_save());
  const std::string back =
      pikepdf_value(file, "pdf.pages[0].obj.Contents[-1].read_bytes().decode('latin-1')");
  EXPECT_TRUE(back.starts_with("\nQ Q Q q\n")) << back;
  EXPECT_TRUE(qpdf_checks_clean(file));
  EXPECT_NE(page_text(file, 1).find("ABC000001"), std::string::npos);
}

TEST(CeilingCommandLine, CountPagesRefusesByName) {
  TempDir dir;
  write_file(dir / "nested.pdf",
             object_stream_pdf(repeated(repeated("[", 100) + repeated("]", 100), 40'000)));
  EngineProcess engine(
      dir.path(), {"count-pages", (dir / "nested.pdf").string()},
      {{"NUMERENGINE_TEST_MEMORY_CEILING", std::to_string(kCeiling)}, {"NUMERENGINE_LOG", "warn"}});
  EXPECT_EQ(engine.wait(), 1);
  EXPECT_EQ(engine.standard_error(), fmt::format("Error: {}\n", kRefusal));
}

}  // namespace
}  // namespace numerengine::testing
