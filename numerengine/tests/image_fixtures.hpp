#pragma once
// Fixtures of the image tests: the engine's folders and the temporary folder redirected into
// fresh folders, stamp requests, and ImageMagick's own tools as the judges of what was written.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine_fixtures.hpp"
#include "server/numerel.pb.h"

namespace numerengine::testing {

numerel::StampSpec stamp_spec(const std::string& text,
                              numerel::Location location = numerel::BottomCenter, float size = 12,
                              float distance = 36, bool dodge = false);
numerel::StampRequest stamp_request(const std::filesystem::path& image, const std::string& font,
                                    const std::vector<numerel::StampSpec>& specs);

// What identify prints for the format ("%c", "%w %h\n", ...); empty when it fails.
std::string identify_format(const std::filesystem::path& image, const std::string& format);
// The number of pixels that differ between two single frames ("image.tif[2]" picks a frame).
std::optional<unsigned long> differing_pixels(const std::string& a, const std::string& b);
// What tiffinfo says of a TIFF file's frame `index` that a stamp or a join keeps: its size,
// resolution, bits, samples, compression, photometric interpretation and layout.
std::string tiff_frame_kind(const std::filesystem::path& tiff, int index);
// The compressed bytes of a TIFF file's frame `index`: its strips or tiles, where tiffinfo says
// they lie.
std::string compressed_bytes(const std::filesystem::path& tiff, int index);
// cmp's verdict: the two files hold the same bytes.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b);
// The names in a folder, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);
unsigned permission_bits(const std::filesystem::path& path);

// An engine's environment for the image tests: its data and temporary folders in `dir` ("data"
// and "tmp"), ImageMagick 6 on the search path (no MAGICK_HOME), warnings only.
std::map<std::string, std::optional<std::string>> image_engine_environment(
    const std::filesystem::path& dir);

// The engine's data folder and the temporary folder in fresh folders, and ImageMagick 6 on the
// search path (no MAGICK_HOME), for as long as the object lives.
class ImageWorld {
 public:
  ImageWorld();
  std::filesystem::path undo_dir() const;
  std::filesystem::path fonts_dir() const;
  // $TMPDIR, which only the code under test uses (test folders made later go elsewhere).
  std::filesystem::path temp_folder() const { return temp / "tmp"; }

  TempDir docs;  // the documents
  TempDir data;

 private:
  TempDir temp;
  ScopedEnv data_home_;
  ScopedEnv tmpdir_;
  ScopedEnv magick_home_;
};

}  // namespace numerengine::testing
