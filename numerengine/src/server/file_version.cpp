/*
 * Compares a path's current FileState with the one taken at stamp time, turning a lookup failure
 * or any difference into the server's Error.
 */
#include "server/file_version.hpp"

#include "cos/save.hpp"
#include "server/error_translation.hpp"

namespace numerengine::server {

std::optional<quirepdf::durable::FileState> stamped_state_at(const std::filesystem::path& path) {
  auto state = quirepdf::durable::state_at(path);
  // Any lookup failure becomes nullopt, which check_unchanged later rejects as a changed file.
  return state ? std::optional(*state) : std::nullopt;
}

HandlerResult<void> check_unchanged(const std::filesystem::path& path,
                                    const std::optional<quirepdf::durable::FileState>& stamped) {
  auto now = quirepdf::durable::state_at(path);
  if (!now) return std::unexpected(numerlib::server::from_io_error(std::move(now.error())));
  // A missing stamp counts as changed too.
  if (!stamped || !now->unchanged_since(*stamped))
    return std::unexpected(numerlib::server::from_io_error(
        quirepdf::durable::changed_after_stamp(quirepdf::cos::display_path(path))));
  return {};
}

}  // namespace numerengine::server
