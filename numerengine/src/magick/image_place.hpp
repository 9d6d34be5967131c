#pragma once
// Where an image really is: the folder that holds the file the engine opened, and its name
// there. A name that is a symbolic link is resolved once, to the file that was opened through
// it, so that stamps, saves and undos change the file where it is and never create, replace or
// link anything in the link's folder (which its owner, maybe another user, can read).
#include <filesystem>
#include <string>

#include "magick/file_moves.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"
#include "platform/unique_fd.hpp"

namespace numerengine::magick {

struct ImagePlace {
  std::filesystem::path requested;    // the name the image was asked for by, absolute
  platform::UniqueFd folder;          // the folder, open for the *at calls
  std::filesystem::path folder_path;  // absolute
  std::string name;                   // the image's name in the folder
  FileIdentity file{};                // the opened image
  bool through_link = false;          // the requested name is a symbolic link

  std::filesystem::path path() const { return folder_path / name; }
};

// The place of `opened`, which was opened through `requested`. Without a link it is the
// requested name (made absolute); through a link, the name that the opened file itself has.
// Fails when that name no longer leads to the opened file (it was moved or replaced).
platform::Result<ImagePlace> place_of(const std::filesystem::path& requested,
                                      const platform::File& opened);

}  // namespace numerengine::magick
