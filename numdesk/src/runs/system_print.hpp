#pragma once
// Hands a document to the system's print service: CUPS's `lp`, started without a shell with
// the document's path as its one argument, and waited for within a bound. What it answered, or
// why nothing was printed, comes back for the run log.
#include <chrono>
#include <filesystem>
#include <string>

namespace numdesk {

struct PrintOutcome {
  enum class Kind {
    kSent,       // the print service took the document
    kNoService,  // there is no `lp` to hand it to
    kNoPrinter,  // the print service has no default printer
    kFailed,     // the print service refused it, or did not answer in time
  };
  Kind kind;
  // The print service's own words (its answer or its error), or why it could not be asked.
  std::string detail;
};

// How long the print service may take to accept a document: it only queues it.
inline constexpr std::chrono::seconds kPrintServiceWait{30};

PrintOutcome PrintWithSystemService(const std::filesystem::path& document);

}  // namespace numdesk
