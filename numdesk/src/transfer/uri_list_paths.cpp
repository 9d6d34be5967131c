#include "transfer/uri_list_paths.hpp"

#include <optional>

#include "settings/local_path.hpp"

namespace numdesk {
namespace {

constexpr char kFileScheme[] = "file:";
constexpr qsizetype kFileSchemeLength = sizeof kFileScheme - 1;
constexpr char kLocalHost[] = "localhost";

// The still encoded path of a "file:" URL of this machine ("file:/p", "file:///p",
// "file://localhost/p"), without query or fragment.
std::optional<QByteArray> EncodedLocalPath(const QByteArray& url) {
  if (url.left(kFileSchemeLength).toLower() != kFileScheme) return std::nullopt;
  QByteArray rest = url.mid(kFileSchemeLength);
  if (rest.startsWith("//")) {
    const qsizetype slash = rest.indexOf('/', 2);
    if (slash < 0) return std::nullopt;
    const QByteArray host = rest.mid(2, slash - 2);
    if (!host.isEmpty() && host.toLower() != kLocalHost) return std::nullopt;
    rest = rest.mid(slash);
  }
  if (const qsizetype end = rest.indexOf('?'); end >= 0) rest.truncate(end);
  if (const qsizetype end = rest.indexOf('#'); end >= 0) rest.truncate(end);
  return rest;
}

QByteArray EncodedFileUrl(const QString& path) {
  const std::string bytes = LocalPath(path).native();
  return "file://" +
         QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/");
}

}  // namespace

QStringList LocalPathsFromUriList(const QByteArray& uri_list) {
  QStringList paths;
  for (const QByteArray& raw_line : uri_list.split('\n')) {
    const QByteArray line = raw_line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const std::optional<QByteArray> encoded = EncodedLocalPath(line);
    if (!encoded) continue;
    // Percent escapes decode to the path's own bytes, UTF-8 or not.
    const QByteArray bytes = QByteArray::fromPercentEncoding(*encoded);
    // A NUL would cut the path short where the system reads it.
    if (!bytes.startsWith('/') || bytes.contains('\0')) continue;
    paths.push_back(PathText(std::filesystem::path(bytes.toStdString())));
  }
  return paths;
}

QByteArray UriListFromLocalPaths(const QStringList& paths) {
  QByteArray uri_list;
  for (const QString& path : paths) {
    uri_list += EncodedFileUrl(path);
    uri_list += "\r\n";
  }
  return uri_list;
}

QUrl LocalFileUrl(const QString& path) { return QUrl::fromEncoded(EncodedFileUrl(path)); }

}  // namespace numdesk
