// Running the identify command on one image.
#include "magick/identify.hpp"

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/magick_command.hpp"
#include "magick/magick_run.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

// Far beyond any real image's frame list (about 50 bytes a frame).
constexpr std::size_t kOutputLimit = 64u << 20;

}  // namespace

platform::Result<std::vector<PageInfo>> identify_pages(const std::filesystem::path& image) {
  auto file = open_image(image);
  if (!file) return platform::fail(std::move(file.error()));
  return identify_pages(*file, quirepdf::cos::display_path(image));
}

platform::Result<std::vector<PageInfo>> identify_pages(const platform::File& image,
                                                       std::string_view shown) {
  platform::ChildCommand command = identify_command();
  command.arguments.insert(command.arguments.end(), {"-format", std::string(kIdentifyFormat),
                                                     std::string(kIdentifyQuiet), kImageName});
  const std::string program = command.program;
  auto run = run_magick(std::move(command), image, kOutputLimit);
  if (!run) return platform::fail(std::move(run.error()));
  if (!run->status.success())
    return platform::fail(
        numerlib::server::Error::from_code(numerel::UnknownFileFormat),
        fmt::format("{} ended with {} for {}", program, run->status.text(), shown));
  auto pages = parse_identify_output(run->output);
  if (!pages)
    return platform::fail(std::move(pages.error()),
                          fmt::format("failed to read what {} printed for {}", program, shown));
  return pages;
}

}  // namespace numerengine::magick
