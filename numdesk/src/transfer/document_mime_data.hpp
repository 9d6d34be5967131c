#pragma once
// What the document list offers when its rows are dragged, copied or cut, and what it takes
// from a drop or the clipboard: local files as a URI list, and only ever copied.
#include <QMimeData>
#include <QStringList>

#include <memory>

namespace numdesk {

// Dragged rows are copied, never moved: the files stay where they are.
inline constexpr Qt::DropActions kDocumentDragActions = Qt::CopyAction;

std::unique_ptr<QMimeData> DocumentMimeData(const QStringList& paths);

// Whether the data offers documents at all.
bool OffersDocuments(const QMimeData& data);
// The documents' paths; none when the data offers no URI list.
QStringList DocumentPaths(const QMimeData& data);

}  // namespace numdesk
