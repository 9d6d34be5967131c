#pragma once
// The checker's folder search: dropped folders are searched breadth-first for documents.
#include <QStringList>

namespace numdesk {

class ProgressReporter;

// Appends to `files` every input path that is no folder, whatever its name, and then every
// PDF, TIFF and JPEG file found under the input folders, level by level, in the order the
// file system lists each folder. A folder reached twice (a link loop, a folder dropped twice)
// is searched once, and a path found twice is appended once. Stops early on a cancel.
void ExpandFolders(ProgressReporter& reporter, const QStringList& input, QStringList& files);

}  // namespace numdesk
