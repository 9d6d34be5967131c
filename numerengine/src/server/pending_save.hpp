#pragma once
// The result of a successful stamp, waiting for the save that follows it. Dropping it discards
// the stamp: a PDF's changes are lost with its open file, and an image's stamped copy is merely
// forgotten (it stays on disk).
#include <filesystem>
#include <variant>

#include "cos/document.hpp"

namespace numerengine::server {

struct PendingSave {
  struct Pdf {
    quirepdf::cos::Document document;  // with its open file and unsaved changes
  };
  struct Image {
    std::filesystem::path image;
    std::filesystem::path stamped_copy;  // written next to the image
  };
  std::variant<Pdf, Image> value;
};

}  // namespace numerengine::server
