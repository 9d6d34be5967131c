/*
 * Follows a renamed document in the run and tells its list window, if it has one.
 */
#include "runs/document_ticket.hpp"

#include <memory>

namespace numdesk {

void ReportRename(RunDocument& document, std::u16string new_path) {
  // Built before the move below, while document.path still holds the old path and new_path still
  // holds its text.
  auto notice = std::make_unique<RenameNotice>(document.item_id, document.path, new_path);
  document.path = std::move(new_path);
  if (document.list_window)
    PostAppMessage(document.list_window, WM_LIST_DOCUMENT_RENAMED, 0, 0, std::move(notice));
}

}  // namespace numdesk
