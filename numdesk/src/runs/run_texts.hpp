#pragma once
// The string-table texts that the run jobs and the label thread report.
namespace numdesk::run_texts {

inline constexpr int kCanceled = 61212;         // "Canceled"
inline constexpr int kInterrupted = 61237;      // "Interrupted by user."
inline constexpr int kProcessingError = 61238;  // "Error while processing %s:\r\n  %s"
inline constexpr int kDone = 61239;             // "Done."
inline constexpr int kCreatingLabels = 61295;   // "Creating Labels..."
inline constexpr int kSavingLabels = 61296;     // "Saving labels..."
inline constexpr int kOpeningSheet = 61297;     // "Opening %s."
inline constexpr int kErrorMessage = 61306;     // "Error: %hs"
inline constexpr int kOpeningFile = 61312;      // "Opening %s..."
inline constexpr int kCouldNotOpen = 61313;     // "Could not open file %s."
inline constexpr int kRemovedLine = 61314;      // "Removed Bates numbers from %s."
inline constexpr int kUndoError = 61316;    // "Error while removing Bates numbers from %s:\r\n%hs"
inline constexpr int kStampedLine = 61317;  // "%hs %s"
inline constexpr int kStampError = 61318;   // "Error while stamping %s:\r\n%hs"
// "Stamp and Print": the print service took the document, there is none, it has no printer,
// it refused, it is not running, or no PDF of the image's pages could be made for it.
inline constexpr int kPrintSent = 61341;
inline constexpr int kPrintNoService = 61342;
inline constexpr int kPrintNoPrinter = 61343;
inline constexpr int kPrintFailed = 61344;
inline constexpr int kPrintServiceStopped = 61345;
inline constexpr int kPrintNotConverted = 61346;
inline constexpr int kNotStampedLine = 61325;  // "%s was not stamped: left as it was."
// "%s: the number is wider than %d of its pages (the first is page %d), ..."
inline constexpr int kCutStampLine = 61326;
inline constexpr int kLongStampLine = 61327;  // "Stamping %s (%d pages)..."
inline constexpr int kLongStampBusy = 61328;  // "Stamping %s (%d pages)", on the busy bar

}  // namespace numdesk::run_texts
