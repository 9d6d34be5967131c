/*
 * Backs up an open image by linking or copying it into the undo folder under a name with random
 * characters added to the image's name. A clash with an existing name draws a new name. It returns
 * the name together with an OwnedFile for the new path.
 */
#include "magick/undo_backup.hpp"

#include <fmt/format.h>

#include "cos/save.hpp"
#include "magick/added_name.hpp"
#include "magick/link_or_copy.hpp"
#include "server/engine_folders.hpp"
#include "server/error.hpp"
#include "server/error_description.hpp"

namespace numerengine::magick {
namespace {

// Ten random characters make a taken name rare; a few draws make a failure for that reason
// all but impossible.
constexpr int kNameDraws = 16;

}  // namespace

platform::Result<Backup> backup_to_undo_dir(const std::filesystem::path& image,
                                            const platform::File& opened) {
  auto undo_dir = server::find_undo_dir();
  if (!undo_dir)
    return platform::fail(numerlib::server::Error::from_code(numerel::Internal),
                          fmt::format("failed to find the undo folder: {}",
                                      server::describe_error(undo_dir.error())));
  const std::unique_ptr<quirepdf::cos::RandomGenerator> rng = quirepdf::cos::boxed_thread_rng();
  // Only AlreadyExists leads to another draw, for up to 16 draws. Any other error, or a clash on
  // the sixteenth draw, fails with both the image and the folder named.
  for (int draw = 1;; ++draw) {
    std::string name = added_name(image.filename().native(), *rng);
    auto made = link_or_copy_file(opened, quirepdf::cos::display_path(image), *undo_dir / name);
    if (made) return Backup{name, OwnedFile(*undo_dir / name)};
    if (made.error().kind() != platform::IoErrorKind::AlreadyExists || draw == kNameDraws)
      return platform::fail(
          std::move(made.error()),
          fmt::format("failed to back {} up into {}", quirepdf::cos::display_path(image),
                      quirepdf::cos::display_path(*undo_dir)));
  }
}

}  // namespace numerengine::magick
