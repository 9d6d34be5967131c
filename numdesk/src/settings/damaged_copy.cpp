/*
 * Copies an unreadable settings file byte for byte into a new file beside it, named from its own
 * path and the local time. The whole file is read first; then a fresh file is created under the
 * first free name, written, synced and released, so the copy outlives the call.
 */
#include "settings/damaged_copy.hpp"

#include <QDateTime>

#include <string>

#include "platform/file.hpp"
#include "settings/file_bytes.hpp"
#include "settings/local_path.hpp"

namespace numdesk {
namespace {

// Two damaged files within one second get a number after the time.
constexpr int kNameDraws = 20;

}  // namespace

std::expected<QString, platform::IoError> KeepDamagedCopy(const QString& path) {
  const std::filesystem::path original = LocalPath(path);
  auto bytes = ReadWholeFile(original);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const std::string stem =
      original.native() + ".damaged-" +
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  // The first draw takes the stem alone, later draws append "-2", "-3" and so on, up to kNameDraws
  // names.
  int draw = 0;
  auto copy = platform::create_fresh_file(
      [&] { return std::filesystem::path(++draw == 1 ? stem : stem + "-" + std::to_string(draw)); },
      kNameDraws);
  if (!copy) return std::unexpected(std::move(copy.error()));
  if (auto written = copy->file.write_all(*bytes); !written)
    return std::unexpected(std::move(written.error()));
  if (auto synced = copy->file.sync(); !synced) return std::unexpected(std::move(synced.error()));
  return PathText(copy->owner.release());
}

}  // namespace numdesk
