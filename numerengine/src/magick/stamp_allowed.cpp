#include "magick/stamp_allowed.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/added_name.hpp"
#include "server/error.hpp"

namespace numerengine::magick {

platform::Result<void> check_stamp_allowed(const ImagePlace& place) {
  const std::string shown = quirepdf::cos::display_path(place.requested);
  // As the PDF saver decides (a copy never replaces a file that may not be written), and in
  // its words, so that both read alike in a run's log. Like the saver's, it follows a link.
  if (::access(place.path().c_str(), W_OK) != 0)
    return platform::fail(platform::ErrorChain(platform::IoError::last_os_error())
                              .context("access(" + shown + ", W_OK)"),
                          "save_changes()");
  if (place.name.size() > kLongestImageName)
    return platform::fail(numerlib::server::Error::bad_request(fmt::format(
        "{}: its name has {} bytes, and an image's name may have at most {}, so that the names "
        "of its backup and its stamped copy, which add a hyphen and a random character, fit in "
        "the {} bytes a file name may have; it is not stamped. Give it a shorter name",
        shown, place.name.size(), kLongestImageName, NAME_MAX)));
  return {};
}

}  // namespace numerengine::magick
