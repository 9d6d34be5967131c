#include "runs/system_print.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/file.hpp"
#include "platform/io_error_user_text.hpp"
#include "runs/image_print_pdf.hpp"
#include "runs/print_folder.hpp"
#include "runs/print_tool.hpp"

namespace numdesk {
namespace {

using Kind = PrintOutcome::Kind;

// How long lpstat may take to say whether the print service runs.
constexpr std::chrono::seconds kServiceQueryWait{10};

std::string Lowered(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool SaysNoDefaultPrinter(const std::string& message) {
  return Lowered(message).find("no default destination") != std::string::npos;
}

// lpstat's words when the print service is installed but not running (CUPS's lp then reports
// no default printer, or no answer, whatever is set up); nullopt when it runs or cannot be asked.
std::optional<std::string> ServiceStopped(int cancel_fd) {
  const auto run =
      RunPrintTool({.program = "lpstat", .arguments = {"-r"}}, -1, kServiceQueryWait, cancel_fd);
  if (!run || Lowered(run->output).find("not running") == std::string::npos) return std::nullopt;
  return run->output;
}

// The outcome of lp's run with `arguments`.
PrintOutcome HandToLp(std::vector<std::string> arguments, int cancel_fd) {
  const auto run = RunPrintTool({.program = "lp", .arguments = std::move(arguments)}, -1,
                                kPrintServiceWait, cancel_fd);
  if (!run) {
    switch (run.error().kind()) {
      case platform::IoErrorKind::Interrupted: return {Kind::kCanceled, {}};
      case platform::IoErrorKind::NotFound:
        return {Kind::kNoService, "no program lp on the search path"};
      case platform::IoErrorKind::TimedOut:
        return {Kind::kFailed, "The print service did not answer within " +
                                   std::to_string(kPrintServiceWait.count()) + " seconds."};
      default: return {Kind::kFailed, platform::user_text(run.error())};
    }
  }
  if (run->status.success()) return {Kind::kSent, run->output.empty() ? "accepted" : run->output};
  std::string message = !run->errors.empty() ? run->errors : run->output;
  if (message.empty()) message = "lp ended with " + run->status.text() + ".";
  if (std::optional<std::string> stopped = ServiceStopped(cancel_fd))
    return {Kind::kServiceStopped, std::move(*stopped)};
  return {SaysNoDefaultPrinter(message) ? Kind::kNoPrinter : Kind::kFailed, std::move(message)};
}

}  // namespace

PrintOutcome PrintWithSystemService(const std::filesystem::path& document, int cancel_fd) {
  // An absolute path cannot be taken for one of lp's options; its pages are fitted to the
  // printer's paper, so that a stamp near the edge of a page of another size is not cut off.
  std::vector<std::string> arguments{"-o", "fit-to-page"};
  const auto file = platform::File::open_read_only(document);
  if (!file) return {Kind::kFailed, platform::user_text(file.error())};
  const PrintedKind kind = KindOfPrinted(*file);
  if (kind == PrintedKind::kAsItIs) {
    arguments.push_back(std::filesystem::absolute(document).string());
    return HandToLp(std::move(arguments), cancel_fd);
  }
  // The image's PDF lives as long as lp reads it.
  auto folder = PrintFolder::Create();
  if (!folder) return {Kind::kNotConverted, platform::user_text(folder.error())};
  const std::string name = document.filename().string();
  const auto pdf = MakeImagePrintPdf(*file, kind, name, *folder, cancel_fd);
  if (!pdf) return pdf.error();
  // The job keeps the document's name, not that of its PDF.
  arguments.insert(arguments.end(), {"-t", name, pdf->string()});
  return HandToLp(std::move(arguments), cancel_fd);
}

}  // namespace numdesk
