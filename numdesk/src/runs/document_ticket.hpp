#pragma once
// One request of a run in flight: the document and the loan of the engine that works on it.
// Dropping the ticket ends the loan: an answered engine goes back to the pool; one whose reply
// was never taken may still hold a half-done document, so it is closed and replaced.
#include <cstdint>
#include <memory>
#include <string>

#include "pool/engine_pool.hpp"
#include "runs/run_document.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

class DocumentTicket {
 public:
  DocumentTicket(RunDocument entry, EnginePool& lender, std::uint64_t loan)
      : document(std::move(entry)), pool(lender), request_id(loan) {}
  virtual ~DocumentTicket();
  DocumentTicket(const DocumentTicket&) = delete;
  DocumentTicket& operator=(const DocumentTicket&) = delete;

  RunDocument document;  // its path becomes the new one once a rename is reported
  EnginePool& pool;
  std::uint64_t request_id;
  bool answered = false;
};

struct StampTicket : DocumentTicket {
  StampTicket(RunDocument entry, EnginePool& lender, std::uint64_t loan)
      : DocumentTicket(std::move(entry), lender, loan) {}

  // The run's settings right after this document's request was built, to number it again.
  std::unique_ptr<StampSettings> settings_copy;
  std::u16string new_path;  // empty when the document keeps its name
};

// Tells the document's list window that the document is now at `new_path`, and follows it.
void ReportRename(DocumentTicket& ticket, std::u16string new_path);

}  // namespace numdesk
