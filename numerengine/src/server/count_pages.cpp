#include "server/count_pages.hpp"

#include <cstdint>
#include <filesystem>

#include <fmt/format.h>

#include "cos/document.hpp"
#include "cos/listed_objects_check.hpp"
#include "cos/path_lookup.hpp"
#include "cos/read_write_seek.hpp"
#include "cos/resolver.hpp"
#include "cos/save.hpp"
#include "cos/xref_section.hpp"
#include "magick/copy_note.hpp"
#include "magick/identify.hpp"
#include "platform/file.hpp"
#include "platform/log.hpp"
#include "platform/saturate.hpp"
#include "server/distinct_places.hpp"
#include "server/error_translation.hpp"
#include "server/os_string.hpp"

namespace numerengine::server {
namespace {

constexpr const char* kTarget = "numerengine::server::count";

using numerlib::server::Error;

// Whether the stated count can be true. Every page is an object of its own, at a place of its
// own (an offset, or a slot of an object stream) that the cross-reference data list, so no
// valid file states more pages than it lists objects at distinct places; packed into
// object and cross-reference streams, pages take less than a byte each, so the file's size
// bounds nothing. A count up to the bytes the file really holds is let through as well, as
// stated: it sizes nothing larger than the file already is.
HandlerResult<void> check_stated_count(quirepdf::cos::Document& document, std::uint64_t count) {
  std::uint64_t held = 0;
  {
    quirepdf::cos::TakenFile file(document.file(), "count");
    if (const platform::File* disk = file->disk_file()) held = disk->bytes_held();
  }
  if (count <= held) return {};
  const std::uint64_t listed = distinct_places(document.xref_sections(), count);
  if (count <= listed) return {};
  return std::unexpected(Error::with_note(
      numerel::Corrupt, "message",
      fmt::format("the page tree claims {} pages, but the file lists only {} objects", count,
                  listed)));
}

// Reads every object at its offset without keeping it, and without the arrays inside it: the
// count needs neither, and the page tree's root may list a million kids.
class ReadOnce final : public quirepdf::cos::ObjectResolver {
 public:
  explicit ReadOnce(quirepdf::cos::Document& document) : document_(document) {}
  platform::Result<quirepdf::cos::Object> get_object(quirepdf::cos::Id id) override {
    return document_.get_object_without_arrays(id);
  }

 private:
  quirepdf::cos::Document& document_;
};

// The count that the page tree's root states: read, not counted, but refused when the file
// cannot hold that many pages, since the desktop sizes its stamp requests by it.
HandlerResult<std::uint32_t> count_pdf_pages(const std::filesystem::path& path) {
  auto document = quirepdf::cos::Document::open(path);
  if (!document)
    return std::unexpected(numerlib::server::from_error_chain(std::move(document.error())));
  if (document->is_encrypted()) return std::unexpected(Error::from_code(numerel::Encrypted));
  // A file that the stamp refuses for its listed objects is not counted either.
  if (auto sizes = quirepdf::cos::check_listed_objects(*document); !sizes)
    return std::unexpected(numerlib::server::from_error_chain(std::move(sizes.error())));
  ReadOnce resolver(*document);
  auto count = quirepdf::cos::lookup<std::uint64_t>(resolver, document->trailer(),
                                                    {"Root", "Pages", "Count"});
  if (!count) return std::unexpected(numerlib::server::from_error_chain(std::move(count.error())));
  if (auto possible = check_stated_count(*document, *count); !possible)
    return std::unexpected(std::move(possible.error()));
  return platform::saturating_narrow<std::uint32_t>(*count);
}

HandlerResult<std::uint32_t> count_image_frames(const std::filesystem::path& path) {
  // Stamped copies that engines killed before their save left behind go now.
  magick::remove_left_copies();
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

HandlerResult<numerel::CountPagesResponse> count_file_pages(
    const numerel::CountPagesRequest& request) {
  const std::filesystem::path path = numerlib::server::path_from_os_string(request.file_path());
  LOG_DEBUG(kTarget, "Counting the pages of {}", quirepdf::cos::display_path(path));
  HandlerResult<std::uint32_t> count = count_pages_of(path);
  if (!count) return std::unexpected(std::move(count.error()));
  numerel::CountPagesResponse response;
  response.set_page_count(*count);
  return response;
}

}  // namespace numerengine::server
