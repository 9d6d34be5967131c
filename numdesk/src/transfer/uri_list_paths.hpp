#pragma once
// Documents travel between programs as "text/uri-list": one file URL per line. A Linux path is
// bytes, not always UTF-8, so URLs are built from and decoded to those bytes, and a path holds
// them as the desktop does (platform/utf8.hpp): every name survives the trip.
#include <QByteArray>
#include <QStringList>
#include <QUrl>

namespace numdesk {

inline constexpr char kUriListMimeType[] = "text/uri-list";

// The local paths of a URI list, in order. Comment lines, URLs that are not "file:" URLs of
// this machine, relative paths and paths that decode to a NUL byte are left out.
QStringList LocalPathsFromUriList(const QByteArray& uri_list);

// A URI list of "file://" URLs for `paths`, each line ended by CR LF.
QByteArray UriListFromLocalPaths(const QStringList& paths);

// The "file://" URL of `path`, built from its bytes.
QUrl LocalFileUrl(const QString& path);

}  // namespace numdesk
