#include "runs/system_print.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/child_process.hpp"
#include "platform/unique_fd.hpp"

namespace numdesk {
namespace {

using Kind = PrintOutcome::Kind;

// lp says a line or two; anything longer is cut here.
constexpr std::size_t kMessageLimit = 4096;

std::string Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// What the child wrote to its standard error, which went to `errors` (an unnamed file).
std::string ErrorsWritten(const platform::UniqueFd& errors) {
  std::string text(kMessageLimit, '\0');
  const ssize_t read = ::pread(errors.get(), text.data(), text.size(), 0);
  text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return Trimmed(text);
}

bool SaysNoDefaultPrinter(std::string message) {
  std::ranges::transform(message, message.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return message.find("no default destination") != std::string::npos;
}

}  // namespace

PrintOutcome PrintWithSystemService(const std::filesystem::path& document) {
  platform::UniqueFd errors(::memfd_create("lp-errors", MFD_CLOEXEC));
  if (!errors.valid()) return {Kind::kFailed, platform::IoError::last_os_error().text()};
  // An absolute path cannot be taken for one of lp's options. lp's messages are read in the
  // C locale's words, and file names pass as they are.
  const platform::ChildCommand command{
      .program = "lp",
      .arguments = {std::filesystem::absolute(document).string()},
      .environment = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", std::nullopt}},
      .own_process_group = true,
      .error_fd = errors.get(),
      // Nobody waits for it once we are gone; and the start that hands it its own standard
      // error is this one.
      .end_with_parent = true};
  const auto run = platform::run_capturing_output(command, kMessageLimit, kPrintServiceWait);
  if (!run) {
    switch (run.error().kind()) {
      case platform::IoErrorKind::NotFound:
        return {Kind::kNoService, "no program lp on the search path"};
      case platform::IoErrorKind::TimedOut:
        return {Kind::kFailed, "The print service did not answer within " +
                                   std::to_string(kPrintServiceWait.count()) + " seconds."};
      default: return {Kind::kFailed, run.error().text()};
    }
  }
  if (run->status.success()) {
    std::string answer = Trimmed(run->output);
    return {Kind::kSent, answer.empty() ? "accepted" : std::move(answer)};
  }
  std::string message = ErrorsWritten(errors);
  if (message.empty()) message = Trimmed(run->output);
  if (message.empty()) message = "lp ended with " + run->status.text() + ".";
  return {SaysNoDefaultPrinter(message) ? Kind::kNoPrinter : Kind::kFailed, std::move(message)};
}

}  // namespace numdesk
