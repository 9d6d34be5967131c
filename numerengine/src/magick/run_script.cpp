/*
 * Turns a script file into the command that runs it, and runs that command on an open image. When
 * ImageMagick 7 is present, magick gets the script file by name through -script; otherwise the
 * file is read, up to kScriptLimit bytes, and split into convert's arguments. run_script then runs
 * the command through run_magick and turns any exit other than success into Error Corrupt carrying
 * ImageMagick's first error line.
 */
#include "magick/run_script.hpp"

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/convert_arguments.hpp"
#include "magick/magick_command.hpp"
#include "magick/magick_run.hpp"
#include "platform/file.hpp"
#include "server/error.hpp"

namespace numerengine::magick {
namespace {

// Our scripts take about 300 bytes a frame, and the tools print little.
constexpr std::size_t kScriptLimit = 64u << 20;
constexpr std::size_t kOutputLimit = 64u << 20;
constexpr const char* kConvert = "convert";

std::expected<std::string, platform::IoError> read_script(const std::filesystem::path& script) {
  auto file = platform::File::open_read_only(script);
  if (!file) return std::unexpected(std::move(file.error()));
  std::string text;
  std::string buffer(8 * 1024, '\0');
  while (true) {
    auto count = file->read(buffer);
    if (!count) return std::unexpected(std::move(count.error()));
    if (*count == 0) return text;
    text.append(buffer.data(), *count);
    // Checked after each append of up to 8 KiB, so a script of exactly kScriptLimit bytes is read
    // whole and one byte more fails.
    if (text.size() > kScriptLimit)
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::InvalidData, "the script is too long"));
  }
}

}  // namespace

platform::Result<platform::ChildCommand> script_command(const std::filesystem::path& script) {
  if (std::optional<platform::ChildCommand> magick = magick_command()) {
    magick->arguments.insert(magick->arguments.end(), {"-script", script.string()});
    return *magick;
  }
  const std::string shown = quirepdf::cos::display_path(script);
  auto text = read_script(script);
  if (!text)
    return platform::fail(std::move(text.error()), fmt::format("failed to read {}", shown));
  auto arguments = convert_arguments(*text);
  if (!arguments)
    return platform::fail(std::move(arguments.error()), fmt::format("failed to split {}", shown));
  return platform::ChildCommand{kConvert, std::move(*arguments)};
}

platform::Result<void> run_script(OwnedFile script, const platform::File& image,
                                  std::string_view shown, const MagickWorkspace& work) {
  auto command = script_command(script.path());
  if (!command) return platform::fail(std::move(command.error()));
  // convert got the script's words: its file is not needed while convert runs.
  if (command->program == kConvert) OwnedFile read = std::move(script);
  // Copied before the command is moved into run_magick, so the failure message can still name the
  // program.
  const std::string program = command->program;
  auto run = run_magick(std::move(*command), image, kOutputLimit, work);
  if (!run) return platform::fail(std::move(run.error()));
  if (!run->status.success())
    return platform::fail(
        numerlib::server::Error::from_code(numerel::Corrupt),
        fmt::format("ImageMagick could not stamp {} ({} ended with {}): {}", shown, program,
                    run->status.text(),
                    run->first_error.empty() ? "it said nothing more" : run->first_error));
  return {};
}

}  // namespace numerengine::magick
