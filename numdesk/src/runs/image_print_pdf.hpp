#pragma once
// The PDF that the print service is handed for a stamped image: every frame of a TIFF (the
// service itself would print the first one only) through tiff2pdf, which packs one frame at a
// time and copies Group 4 and JPEG frames as they are; a JPEG through img2pdf, which copies its
// data into the PDF without decoding it.
#include <expected>
#include <filesystem>
#include <string>

#include "platform/file.hpp"
#include "runs/print_folder.hpp"
#include "runs/system_print.hpp"

namespace numdesk {

enum class PrintedKind {
  kAsItIs,  // a PDF, or anything else the service may know
  kTiff,
  kJpeg,
};

// The kind of the document by its first bytes, not its name.
PrintedKind KindOfPrinted(const platform::File& document);

// Writes the PDF of `image` (of kind kTiff or kJpeg) into `folder` and returns its path; on
// failure the outcome to report (kNotConverted or kCanceled). `shown_name` stands for the
// image in the converter's messages.
std::expected<std::filesystem::path, PrintOutcome> MakeImagePrintPdf(const platform::File& image,
                                                                     PrintedKind kind,
                                                                     const std::string& shown_name,
                                                                     const PrintFolder& folder,
                                                                     int cancel_fd);

}  // namespace numdesk
