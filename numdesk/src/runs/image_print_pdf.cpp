/*
 * Tells from a document's first bytes whether it is a TIFF, a JPEG or neither. For an image, it
 * creates print.pdf in the print folder and runs tiff2pdf or img2pdf through RunPrintTool, passing
 * the child the image's descriptor. Each way the run can fail becomes a kNotConverted or kCanceled
 * outcome with words for the user.
 */
#include "runs/image_print_pdf.hpp"

#include <unistd.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/io_error_user_text.hpp"
#include "runs/print_tool.hpp"

namespace numdesk {
namespace {

using Kind = PrintOutcome::Kind;

// The converters read the image through the descriptor we opened, under this name.
constexpr std::string_view kPassedImage = "/dev/fd/3";

struct Converter {
  const char* program;
  const char* package;  // Debian's
  std::vector<std::string> arguments;
};

Converter ConverterOf(PrintedKind kind) {
  if (kind == PrintedKind::kTiff)
    // Its bound on one frame's buffer, in MiB: the largest frame a stamp takes (68 million
    // pixels of four samples), not its default of 256.
    return {"tiff2pdf", "libtiff-tools", {"-m", "272", std::string(kPassedImage)}};
  // A rotation that EXIF states wrongly is left out, not a failure.
  return {"img2pdf", "img2pdf", {"--rotation=ifvalid", std::string(kPassedImage)}};
}

// The converter's message with the image's name where it named the descriptor.
std::string WithName(std::string text, const std::string& shown_name) {
  // The search resumes after the inserted name, so a name that itself contains "/dev/fd/3" is not
  // replaced again: "cannot read /dev/fd/3" with the name a.tif gives "cannot read a.tif".
  for (std::size_t at = text.find(kPassedImage); at != std::string::npos;
       at = text.find(kPassedImage, at + shown_name.size()))
    text.replace(at, kPassedImage.size(), shown_name);
  return text;
}

}  // namespace

PrintedKind KindOfPrinted(const platform::File& document) {
  std::array<unsigned char, 4> head{};
  // pread reads from offset 0 without moving the descriptor's offset; a file shorter than four
  // bytes, or a failed read, is printed as it is.
  if (::pread(document.fd(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
    return PrintedKind::kAsItIs;
  // Compares only the first magic.size() bytes of the four read. The TIFF signatures are given an
  // explicit length because they contain a zero byte, which would end a plain literal's view
  // early.
  const auto starts = [&](std::string_view magic) {
    return std::string_view(reinterpret_cast<const char*>(head.data()), magic.size()) == magic;
  };
  // Classic and big TIFF, in either byte order.
  for (std::string_view tiff : {std::string_view("II*\0", 4), std::string_view("MM\0*", 4),
                                std::string_view("II+\0", 4), std::string_view("MM\0+", 4)})
    if (starts(tiff)) return PrintedKind::kTiff;
  if (starts("\xFF\xD8\xFF")) return PrintedKind::kJpeg;
  return PrintedKind::kAsItIs;
}

std::expected<std::filesystem::path, PrintOutcome> MakeImagePrintPdf(const platform::File& image,
                                                                     PrintedKind kind,
                                                                     const std::string& shown_name,
                                                                     const PrintFolder& folder,
                                                                     int cancel_fd) {
  constexpr std::string_view kName = "print.pdf";
  auto pdf = folder.CreateFile(kName);
  if (!pdf)
    return std::unexpected(PrintOutcome{Kind::kNotConverted, platform::user_text(pdf.error())});
  Converter converter = ConverterOf(kind);
  platform::ChildCommand command{.program = converter.program,
                                 .arguments = std::move(converter.arguments),
                                 .passed_fd = image.fd()};
  const auto run = RunPrintTool(std::move(command), pdf->get(), kPrintPdfWait, cancel_fd);
  if (!run) {
    // Interrupted is read as a cancel and gets no text; a missing program is reported with the
    // Debian package that installs it.
    switch (run.error().kind()) {
      case platform::IoErrorKind::Interrupted:
        return std::unexpected(PrintOutcome{Kind::kCanceled, {}});
      case platform::IoErrorKind::NotFound:
        return std::unexpected(
            PrintOutcome{Kind::kNotConverted, std::string("no program ") + converter.program +
                                                  " on the search path (Debian's package " +
                                                  converter.package + ")"});
      case platform::IoErrorKind::TimedOut:
        return std::unexpected(PrintOutcome{
            Kind::kNotConverted, std::string(converter.program) + " took more than " +
                                     std::to_string(kPrintPdfWait.count()) + " minutes"});
      default:
        return std::unexpected(PrintOutcome{Kind::kNotConverted, platform::user_text(run.error())});
    }
  }
  // A converter that ran and failed is explained by its error output, with the image's name in
  // place of the descriptor path; if that output is empty, its exit status is shown instead.
  if (!run->status.success()) {
    std::string why = WithName(run->errors, shown_name);
    if (why.empty()) why = std::string(converter.program) + " ended with " + run->status.text();
    return std::unexpected(PrintOutcome{Kind::kNotConverted, std::move(why)});
  }
  // Only a successful conversion returns a path: the folder's path joined with the name that was
  // given to CreateFile.
  return folder.path() / kName;
}

}  // namespace numdesk
