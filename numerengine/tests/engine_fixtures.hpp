#pragma once
// Fixtures for the engine's tests: temporary folders, environment settings, PDF files written
// by hand and turned into other forms by qpdf, images made by ImageMagick, and the independent
// tools that tell what the right answers are.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerel_test/other_user.hpp"

namespace numerengine::testing {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or, given nullopt, removes) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct ToolRun {
  int exit_code = -1;
  std::string output;
};

// Runs a program (searched on PATH) with the arguments; no shell.
ToolRun run_tool(const std::string& program, const std::vector<std::string>& arguments);

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// A classic PDF of the object bodies, numbered from 1; `trailer_entries` go into the trailer
// besides /Size and /Root (object 1).
std::string pdf_of_objects(const std::vector<std::string>& objects,
                           const std::string& trailer_entries = "");
// The body of a stream object holding `data` (unfiltered).
std::string stream_body(std::string_view dictionary_entries, std::string_view data);

// A PDF with `kids` pages whose page tree root states `count_text` as its /Count (written as
// given: "12", "-3", "7.9", "5 0 R" ...); `extra_objects` are appended as objects 100, 101 ...
std::string pdf_with_count(int kids, const std::string& count_text,
                           const std::vector<std::string>& extra_objects = {});
// A well-formed PDF of `pages` pages.
std::string simple_pdf(int pages);

// Writes `pdf` to `path` through qpdf with the given options ("--object-streams=generate",
// "--linearize", "--encrypt", ...).
void qpdf_rewrite(const std::string& pdf, const std::vector<std::string>& options,
                  const std::filesystem::path& path);
// What qpdf says the page count is; nullopt when qpdf reads the file only with warnings or
// errors.
std::optional<unsigned> qpdf_page_count(const std::filesystem::path& path);

// Makes an image with ImageMagick's convert: `arguments` describe it, `path` receives it.
void make_image(const std::vector<std::string>& arguments, const std::filesystem::path& path);
// The number of frames that plain identify lists.
unsigned identify_frame_count(const std::filesystem::path& path);
// Puts an EXIF block with this orientation tag in front of a JPEG's other segments.
void add_exif_orientation(const std::filesystem::path& jpeg, int orientation);

// A user other than ours when the test may become one (it runs as root).
using numerel_test::other_user;
using numerel_test::User;

}  // namespace numerengine::testing
