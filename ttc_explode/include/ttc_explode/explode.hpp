#pragma once
// Splits a TrueType collection into single-font files that tools loading fonts by path can
// open, each named by its font's PostScript name.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error_chain.hpp"

namespace ttc_explode {

struct WrittenFont {
  std::string postscript_name;
  std::filesystem::path path;
};

// Reads every font's directory and PostScript name first, then creates `output_dir` (with its
// parents) when it is not a folder, and writes "<PostScript name>.ttf" for each font in the
// collection's order. The first failure ends the split; files written before it stay. Damaged
// or hostile collections fail with InvalidData: a font without a name table ("Font did not
// have a name table."), a name table without a PostScript name ("Name table missing
// postscript font."), a name that is not a plain file name, counts or offsets beyond the file,
// and font directories that overlap.
platform::Result<std::vector<WrittenFont>> explode(const std::filesystem::path& collection,
                                                   const std::filesystem::path& output_dir);

}  // namespace ttc_explode
