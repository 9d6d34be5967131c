/*
 * Splits a collection in two passes over one reader. The first pass reads the header and then, for
 * each font offset in header order, its directory, its name-table offset, its PostScript name and
 * a checked file name. The second pass creates the output folder and copies each planned font into
 * its own file. Nothing is written until every font is planned.
 */
#include "ttc_explode/explode.hpp"

#include <system_error>

#include "collection_header.hpp"
#include "font_directory.hpp"
#include "ttc_explode/collection_reader.hpp"
#include "ttc_explode/plain_file_name.hpp"
#include "ttc_explode/postscript_name.hpp"
#include "ttc_explode/single_font.hpp"

namespace ttc_explode {

using platform::fail;
using platform::IoError;
using platform::IoErrorKind;

namespace {

struct PlannedFont {
  FontDirectory directory;
  std::string postscript_name;
  std::string file_name;
};

platform::Result<PlannedFont> plan_font(CollectionReader& reader, const CollectionHeader& header,
                                        std::uint32_t offset) {
  // The limit is the next font's offset table or the file's end, so this font's directory cannot
  // overlap another font's.
  auto directory =
      read_font_directory(reader, offset, header.directory_limit(offset, reader.size()));
  if (!directory) return fail(std::move(directory.error()));
  // A directory with no record tagged "name" gives no offset to read a PostScript name from.
  if (!directory->name_table_offset)
    return fail(IoError(IoErrorKind::InvalidData, "Font did not have a name table."));
  auto name = read_postscript_name(reader, *directory->name_table_offset);
  if (!name) return fail(std::move(name.error()));
  auto file_name = font_file_name(*name);
  if (!file_name) return fail(std::move(file_name.error()));
  return PlannedFont{*directory, std::move(*name), std::move(*file_name)};
}

std::expected<void, IoError> ensure_folder(const std::filesystem::path& folder) {
  std::error_code error;
  // An existing folder is used as it is. An error from this test is dropped and left for
  // create_directories to report.
  if (std::filesystem::is_directory(folder, error)) return {};
  std::filesystem::create_directories(folder, error);
  // The error code's value is taken as an errno number.
  if (error) return std::unexpected(IoError::from_errno(error.value()));
  return {};
}

}  // namespace

platform::Result<std::vector<WrittenFont>> explode(const std::filesystem::path& collection,
                                                   const std::filesystem::path& output_dir) {
  auto reader = CollectionReader::open(collection);
  if (!reader) return fail(std::move(reader.error()));
  auto header = CollectionHeader::read(*reader);
  if (!header) return fail(std::move(header.error()));

  // Every font is read before anything is written, so that a damaged collection leaves no
  // files behind.
  std::vector<PlannedFont> fonts;
  for (std::uint32_t offset : header->font_offsets()) {
    auto font = plan_font(*reader, *header, offset);
    if (!font) return fail(std::move(font.error()));
    fonts.push_back(std::move(*font));
  }

  if (auto created = ensure_folder(output_dir); !created) return fail(std::move(created.error()));

  std::vector<WrittenFont> written;
  for (const PlannedFont& font : fonts) {
    // file_name passed is_plain_file_name, so the path stays directly inside output_dir. When two
    // fonts share a PostScript name they get the same path, and the later write replaces the
    // earlier file.
    std::filesystem::path path = output_dir / font.file_name;
    if (auto copied = write_single_font(font.directory.start, font.directory.end, *reader, path);
        !copied)
      return fail(std::move(copied.error()));
    written.push_back(WrittenFont{font.postscript_name, std::move(path)});
  }
  return written;
}

}  // namespace ttc_explode
