#pragma once
// A program of the printing (lp, lpstat, the image-to-PDF converters) run to its end: without
// a shell, in the C locale's words, its standard error kept for the log, ended with everything
// it started when its time is up, when the run is cancelled, or when we end.
#include <chrono>
#include <expected>
#include <string>

#include "platform/child_process.hpp"
#include "platform/io_error.hpp"

namespace numdesk {

// What the tool wrote is trimmed, its lines broken as the run log's are ("\r\n").
struct PrintToolRun {
  platform::ExitStatus status;
  std::string output;  // empty when it went to a file
  std::string errors;
};

// Its standard output goes to `output_fd` when that is not -1, else it is kept. Fails with
// NotFound when the program is missing, TimedOut past `limit`, Interrupted once `cancel_fd`
// is readable.
std::expected<PrintToolRun, platform::IoError> RunPrintTool(platform::ChildCommand command,
                                                            int output_fd,
                                                            std::chrono::milliseconds limit,
                                                            int cancel_fd);

}  // namespace numdesk
