#include "runs/document_ticket.hpp"

namespace numdesk {

void ReportRename(DocumentTicket& ticket, std::u16string new_path) {
  auto notice =
      std::make_unique<RenameNotice>(ticket.document.item_id, ticket.document.path, new_path);
  ticket.document.path = std::move(new_path);
  if (ticket.document.list_window)
    PostAppMessage(ticket.document.list_window, WM_LIST_DOCUMENT_RENAMED, 0, 0, std::move(notice));
}

}  // namespace numdesk
