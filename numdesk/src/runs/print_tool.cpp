#include "runs/print_tool.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <string_view>

#include "platform/unique_fd.hpp"

namespace numdesk {
namespace {

// The tools say a line or two; anything longer is cut here.
constexpr std::size_t kMessageLimit = 4096;

// The text without blanks around it, its lines broken as the run log's are ("\r\n").
std::string Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::string lines;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) lines += '\r';
    lines += text[at];
  }
  return lines;
}

// What the child wrote to its standard error, which went to `errors` (an unnamed file).
std::string ErrorsWritten(const platform::UniqueFd& errors) {
  std::string text(kMessageLimit, '\0');
  const ssize_t read = ::pread(errors.get(), text.data(), text.size(), 0);
  text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return Trimmed(text);
}

}  // namespace

std::expected<PrintToolRun, platform::IoError> RunPrintTool(platform::ChildCommand command,
                                                            int output_fd,
                                                            std::chrono::milliseconds limit,
                                                            int cancel_fd) {
  platform::UniqueFd errors(::memfd_create("print-errors", MFD_CLOEXEC));
  if (!errors.valid()) return std::unexpected(platform::IoError::last_os_error());
  // The tools' messages are read in the C locale's words, and file names pass as they are.
  command.environment = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", std::nullopt}};
  command.own_process_group = true;
  command.error_fd = errors.get();
  command.output_fd = output_fd;
  // Nobody waits for it once we are gone.
  command.end_with_parent = true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto child = platform::ChildProcess::spawn(
      command, output_fd >= 0 ? platform::ChildOutput::Inherit : platform::ChildOutput::Capture);
  if (!child) return std::unexpected(std::move(child.error()));
  auto output = child->read_output(kMessageLimit, deadline, cancel_fd);
  if (!output) return std::unexpected(std::move(output.error()));
  auto status = child->wait(deadline, cancel_fd);
  if (!status) return std::unexpected(std::move(status.error()));
  return PrintToolRun{*status, Trimmed(*output), ErrorsWritten(errors)};
}

}  // namespace numdesk
