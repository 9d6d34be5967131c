#pragma once
// The result of a successful stamp, waiting for the save that follows it. Dropping it discards
// the stamp: a PDF's changes are lost with its open file, and an image's stamped copy is
// removed.
#include <filesystem>
#include <optional>
#include <variant>

#include "cos/document.hpp"
#include "durable/document_lock.hpp"
#include "magick/stamped_copy.hpp"

namespace numerengine::server {

struct PendingSave {
  struct Pdf {
    quirepdf::cos::Document document;  // with its open file and unsaved changes
    std::optional<quirepdf::durable::FileState> stamped;  // the file as the stamp found it
  };
  struct Image {
    std::filesystem::path image;       // as it was asked for (maybe a link)
    magick::StampedCopy stamped_copy;  // written next to the image's file, removed when discarded
    std::optional<quirepdf::durable::FileState> stamped;  // the file as the stamp found it
  };
  std::variant<Pdf, Image> value;
};

}  // namespace numerengine::server
