#include "server/count_pages.hpp"

#include <cstdint>
#include <filesystem>

#include <fmt/format.h>

#include "cos/document.hpp"
#include "cos/path_lookup.hpp"
#include "cos/read_write_seek.hpp"
#include "cos/save.hpp"
#include "magick/copy_note.hpp"
#include "magick/identify.hpp"
#include "magick/image_place.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"
#include "server/error_translation.hpp"
#include "server/os_string.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::count";

using numerlib::server::Error;

// The fewest bytes of the file that one page can take. Every page is an object of its own (a
// page dictionary, an entry in the cross-reference data and a reference in its parent's
// /Kids), which even packed into compressed object and cross-reference streams takes several
// bytes: 200,000 identical blank pages written that way take 9.4 bytes each. One byte a page
// refuses no real file, and still refuses a 4 KB file that claims two billion pages.
constexpr std::uint64_t kMinBytesPerPage = 1;

// The count that the page tree's root states: read, not counted, but no more than the file
// can hold, since the desktop sizes its stamp requests by it.
HandlerResult<std::uint32_t> count_pdf_pages(const std::filesystem::path& path) {
  auto document = quirepdf::cos::Document::open(path);
  if (!document) return std::unexpected(numerlib::server::from_error_chain(std::move(document.error())));
  if (document->is_encrypted()) return std::unexpected(Error::from_code(numerel::Encrypted));
  auto count = quirepdf::cos::lookup<std::uint64_t>(*document, document->trailer(),
                                                     {"Root", "Pages", "Count"});
  if (!count) return std::unexpected(numerlib::server::from_error_chain(std::move(count.error())));
  auto size = quirepdf::cos::TakenFile(document->file(), "count")->seek(
      quirepdf::cos::ReadWriteSeek::SeekFrom::End, 0);
  if (!size) return std::unexpected(numerlib::server::from_io_error(std::move(size.error())));
  if (*count > *size / kMinBytesPerPage)
    return std::unexpected(Error::with_note(
        numerel::Corrupt, "message",
        fmt::format("the page tree claims {} pages, more than a file of {} bytes can hold", *count,
                    *size)));
  return platform::saturating_narrow<std::uint32_t>(*count);
}

HandlerResult<std::uint32_t> count_image_frames(const std::filesystem::path& path) {
  // A stamped copy that an engine killed before its save left beside the image goes now.
  if (const auto image = magick::image_identity(path)) magick::remove_left_copies(*image);
  auto pages = magick::identify_pages(path);
  if (!pages) return std::unexpected(numerlib::server::from_error_chain(std::move(pages.error())));
  return platform::saturating_narrow<std::uint32_t>(pages->size());
}

HandlerResult<std::uint32_t> count_pages_of(const std::filesystem::path& path) {
  const std::string extension = quirepdf::cos::lowercase_extension(path);
  if (extension == "pdf") return count_pdf_pages(path);
  if (extension == "jpg" || extension == "jpe" || extension == "jpeg" || extension == "tif" ||
      extension == "tiff")
    return count_image_frames(path);
  return std::unexpected(Error::from_code(numerel::UnknownFileFormat));
}

}  // namespace

HandlerResult<numerel::CountPagesResponse> count_file_pages(const numerel::CountPagesRequest& request) {
  const std::filesystem::path path = numerlib::server::path_from_os_string(request.file_path());
  LOG_DEBUG(kTarget, "Counting the pages of {}", quirepdf::cos::display_path(path));
  HandlerResult<std::uint32_t> count = count_pages_of(path);
  if (!count) return std::unexpected(std::move(count.error()));
  numerel::CountPagesResponse response;
  response.set_page_count(*count);
  return response;
}

}  // namespace numerengine::server
