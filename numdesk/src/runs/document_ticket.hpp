#pragma once
// How a run tells the document list that a document has a new name.
#include <string>

#include "runs/run_document.hpp"

namespace numdesk {

// Tells the document's list window that the document is now at `new_path`, and follows it.
void ReportRename(RunDocument& document, std::u16string new_path);

}  // namespace numdesk
