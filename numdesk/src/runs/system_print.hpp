#pragma once
// Hands a document to the system's print service: CUPS's `lp`, started without a shell, told to
// fit the pages to the printer's paper, and waited for within a bound or until the run is
// cancelled. An image goes as a PDF of all its frames (the service would print a TIFF's first
// frame only). What the service answered, or why nothing was printed, comes back for the run log.
#include <chrono>
#include <filesystem>
#include <string>

namespace numdesk {

struct PrintOutcome {
  enum class Kind {
    kSent,            // the print service took the document
    kNoService,       // there is no `lp` to hand it to
    kServiceStopped,  // the print service is installed but not running
    kNoPrinter,       // the print service has no default printer
    kNotConverted,    // no PDF of the image's pages could be made
    kCanceled,        // the run was cancelled meanwhile
    kFailed,          // the print service refused it, or did not answer in time
  };
  Kind kind;
  // The print service's own words (its answer or its error), or why it could not be asked.
  std::string detail;
};

// How long the print service may take to accept a document: it only queues it.
inline constexpr std::chrono::seconds kPrintServiceWait{30};
// How long making the PDF of a stamped image may take: it copies or re-packs every frame.
inline constexpr std::chrono::minutes kPrintPdfWait{30};

// `cancel_fd` becomes readable when the run is cancelled (-1: never); the program waited for is
// then ended at once.
PrintOutcome PrintWithSystemService(const std::filesystem::path& document, int cancel_fd = -1);

}  // namespace numdesk
