/*
 * Builds and reads the document list's drag and clipboard data, which carries only a
 * text/uri-list.
 */
#include "transfer/document_mime_data.hpp"

#include "transfer/uri_list_paths.hpp"

namespace numdesk {

std::unique_ptr<QMimeData> DocumentMimeData(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  data->setData(kUriListMimeType, UriListFromLocalPaths(paths));
  return data;
}

bool OffersDocuments(const QMimeData& data) { return data.hasFormat(kUriListMimeType); }

QStringList DocumentPaths(const QMimeData& data) {
  // Data without that format gives an empty list, since QMimeData::data then returns empty bytes.
  return LocalPathsFromUriList(data.data(kUriListMimeType));
}

}  // namespace numdesk
