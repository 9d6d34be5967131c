/*
 * Builds the test inputs and the answers they are checked against: scoped temporary folders and
 * environment variables, hand-written classic PDFs with exact cross-reference offsets, and runs of
 * external tools (qpdf, ImageMagick's convert and identify) through run_tool. qpdf_rewrite writes
 * a hand-made PDF beside its target and lets qpdf produce the final form. qpdf_page_count and
 * identify_frame_count give counts that do not depend on the engine. Tool failures are reported as
 * gtest failures inside the calling test.
 */
#include "engine_fixtures.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>

#include "platform/child_process.hpp"

namespace numerengine::testing {

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer; when it fails, path_
  // stays empty.
  std::string name = (std::filesystem::temp_directory_path() / "numerengine-test-XXXXXX").string();
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

TempDir::~TempDir() {
  // The error code is taken and ignored so the destructor never throws, for example when the
  // folder was never created.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  // The old value is copied before setenv runs, because the pointer getenv returns may not survive
  // the change.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  // Restores the value seen at construction, or removes the variable if it had none then.
  if (old_)
    ::setenv(name_, old_->c_str(), 1);
  else
    ::unsetenv(name_);
}

ToolRun run_tool(const std::string& program, const std::vector<std::string>& arguments) {
  auto run = platform::run_capturing_output({program, arguments}, 64u << 20);
  if (!run) {
    ADD_FAILURE() << program << " did not run: " << run.error().text();
    return {};
  }
  // A run with no exit code (status.code empty) is reported as -1, the same as ToolRun's default.
  return {run->status.code.value_or(-1), std::move(run->output)};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string pdf_with_count(int kids, const std::string& count_text,
                           const std::vector<std::string>& extra_objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  // Each object's offset is recorded before its text is appended, so the xref can point at its
  // first byte.
  auto add = [&](int number, const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += fmt::format("{} 0 obj\n{}\nendobj\n", number, body);
  };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kid_list;
  // Example: kids = 2 gives objects 1 (catalog), 2 (page tree) and 3-4 (pages), with Kids "3 0 R 4
  // 0 R ".
  for (int i = 0; i < kids; ++i) kid_list += fmt::format("{} 0 R ", 3 + i);
  add(2, fmt::format("<< /Type /Pages /Kids [ {}] /Count {} >>", kid_list, count_text));
  for (int i = 0; i < kids; ++i)
    add(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  for (std::size_t i = 0; i < extra_objects.size(); ++i)
    add(100 + static_cast<int>(i), extra_objects[i]);

  const std::size_t xref = pdf.size();
  const std::size_t main_objects = static_cast<std::size_t>(kids) + 2;
  // For kids = 2 this is "0 5": one free entry for object 0 and one in-use entry for each of
  // objects 1-4.
  pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", main_objects + 1);
  for (std::size_t i = 0; i < main_objects; ++i)
    pdf += fmt::format("{:010} 00000 n \n", offsets[i]);
  // Extra objects are numbered from 100, leaving a gap, so they need a second subsection "100 n".
  if (!extra_objects.empty()) {
    pdf += fmt::format("100 {}\n", extra_objects.size());
    for (std::size_t i = main_objects; i < offsets.size(); ++i)
      pdf += fmt::format("{:010} 00000 n \n", offsets[i]);
  }
  pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     extra_objects.empty() ? main_objects + 1 : 100 + extra_objects.size(), xref);
  return pdf;
}

std::string pdf_of_objects(const std::vector<std::string>& objects,
                           const std::string& trailer_entries) {
  std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = pdf.size();
  pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  // Object i + 1 was written at offsets[i], so the entries follow the object numbers in order.
  for (std::size_t offset : offsets) pdf += fmt::format("{:010} 00000 n \n", offset);
  pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R {} >>\nstartxref\n{}\n%%EOF\n",
                     objects.size() + 1, trailer_entries, xref);
  return pdf;
}

std::string stream_body(std::string_view dictionary_entries, std::string_view data) {
  // /Length counts only the bytes of data; the newlines around them are outside it.
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dictionary_entries, data.size(),
                     data);
}

std::string simple_pdf(int pages) { return pdf_with_count(pages, std::to_string(pages)); }

void qpdf_rewrite(const std::string& pdf, const std::vector<std::string>& options,
                  const std::filesystem::path& path) {
  // The source file sits beside the target and is removed afterwards, whether or not qpdf
  // succeeded.
  const std::filesystem::path source = path.string() + ".source";
  write_file(source, pdf);
  std::vector<std::string> arguments = options;
  arguments.push_back(source.string());
  arguments.push_back(path.string());
  const ToolRun run = run_tool("qpdf", arguments);
  EXPECT_EQ(run.exit_code, 0) << "qpdf " << fmt::format("{}", fmt::join(arguments, " "));
  std::filesystem::remove(source);
}

std::optional<unsigned> qpdf_page_count(const std::filesystem::path& path) {
  const ToolRun run = run_tool("qpdf", {"--no-warn", "--show-npages", path.string()});
  if (run.exit_code != 0) return std::nullopt;
  // stoul reads the leading number and stops at the newline that follows it.
  return static_cast<unsigned>(std::stoul(run.output));
}

void make_image(const std::vector<std::string>& arguments, const std::filesystem::path& path) {
  std::vector<std::string> all = arguments;
  all.push_back(path.string());
  const ToolRun run = run_tool("convert", all);
  // ASSERT_EQ returns only from make_image; the calling test goes on.
  ASSERT_EQ(run.exit_code, 0) << "convert " << fmt::format("{}", fmt::join(all, " "));
}

unsigned identify_frame_count(const std::filesystem::path& path) {
  const ToolRun run = run_tool("identify", {path.string()});
  EXPECT_EQ(run.exit_code, 0);
  unsigned lines = 0;
  // Plain identify prints one line per frame, so newlines are counted; a run with no output gives
  // 0.
  for (char c : run.output) lines += c == '\n' ? 1 : 0;
  return lines;
}

void add_exif_orientation(const std::filesystem::path& jpeg, int orientation) {
  // APP1 "Exif": a big-endian TIFF header and one IFD with the Orientation tag (0x0112, SHORT).
  const std::string tiff = std::string("MM\x00\x2a\x00\x00\x00\x08", 8) +
                           std::string("\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01", 10) +
                           std::string(1, '\0') + static_cast<char>(orientation) +
                           std::string("\x00\x00\x00\x00\x00\x00", 6);
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  // The segment length counts its own two length bytes but not the two-byte marker.
  const std::size_t length = payload.size() + 2;
  // The length is written big-endian, high byte first.
  const std::string segment = std::string("\xff\xe1", 2) + static_cast<char>(length >> 8) +
                              static_cast<char>(length & 0xff) + payload;
  const std::string bytes = read_file(jpeg);
  // The file must start with the start-of-image marker; the new segment goes right after it.
  ASSERT_EQ(bytes.substr(0, 2), "\xff\xd8");
  write_file(jpeg, bytes.substr(0, 2) + segment + bytes.substr(2));
}

}  // namespace numerengine::testing
