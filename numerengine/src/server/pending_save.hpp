#pragma once
// The result of a successful stamp, waiting for the save that follows it. Dropping it discards
// the stamp: a PDF's changes are lost with its open file, and an image's stamped copy is
// removed.
#include <filesystem>
#include <variant>

#include "cos/document.hpp"
#include "magick/stamped_copy.hpp"
#include "server/file_version.hpp"

namespace numerengine::server {

struct PendingSave {
  struct Pdf {
    quirepdf::cos::Document document;  // with its open file and unsaved changes
    FileVersion stamped{};             // the document's file as the stamp found it
  };
  struct Image {
    std::filesystem::path image;       // as it was asked for (maybe a link)
    magick::StampedCopy stamped_copy;  // written next to the image's file, removed when discarded
    FileVersion stamped{};             // the image's file as the stamp found it
  };
  std::variant<Pdf, Image> value;
};

}  // namespace numerengine::server
