#pragma once
// One request of a run in flight: the document and the loan of the engine that works on it.
#include <cstdint>
#include <memory>
#include <string>

#include "pool/engine_loan.hpp"
#include "runs/run_document.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

class DocumentTicket {
 public:
  DocumentTicket(RunDocument entry, EnginePool& lender, std::uint64_t id)
      : document(std::move(entry)), loan(lender, id) {}
  virtual ~DocumentTicket() = default;

  RunDocument document;  // its path becomes the new one once a rename is reported
  EngineLoan loan;
};

struct StampTicket : DocumentTicket {
  StampTicket(RunDocument entry, EnginePool& lender, std::uint64_t id)
      : DocumentTicket(std::move(entry), lender, id) {}

  // The run's settings right after this document's request was built, to number it again.
  std::unique_ptr<StampSettings> settings_copy;
  std::u16string new_path;  // empty when the document keeps its name
};

// Tells the document's list window that the document is now at `new_path`, and follows it.
void ReportRename(DocumentTicket& ticket, std::u16string new_path);

}  // namespace numdesk
