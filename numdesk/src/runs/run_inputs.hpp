#pragma once
// What a run is given: stamp settings assembled from the Bates Numbers and Rename pages'
// values and numbered for the whole list, and the documents of the list's rows in row order.
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checker/checked_documents.hpp"
#include "labels/label_sheet_writer.hpp"
#include "runs/run_document.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

// The values of the Bates Numbers and Rename pages that a stamp takes, as the pages held them
// after their last successful check.
struct StampPageValues {
  QString number_text;  // the starting-number text, the Bates text
  std::int32_t location_bits = 0;
  // Kept only for a stamp at the left or the right.
  bool alternate = false;
  double distance_in_inches = 0;
  std::int32_t font_index = 0;
  double font_size_in_points = 0;
  bool dodge = false;
  std::string page_pattern;      // empty: no page labels
  std::string document_pattern;  // empty: documents keep their names
};

// The list's counts that number a run.
struct ListCounts {
  std::int64_t documents = 0;
  std::int64_t total_pages = 0;
};

// New settings from `pages`, numbered for the whole list: the run's last Bates number and
// last document number are set in their context. With Stamp First Pages as `chosen_action`
// (the Run page's selected action) only first pages are stamped, one number a document.
std::unique_ptr<StampSettings> AssembleStampSettings(const StampPageValues& pages,
                                                     int chosen_action, const ListCounts& list);

// Sets the run's last Bates number, `[bates-count]`, for `numbered_pages` pages numbered from
// the current Bates number on.
void SetLastBatesNumber(StampSettings& settings, std::int64_t numbered_pages);

// One document per row of `list`, in row order; the run tells `list_window` of renames.
std::vector<RunDocument> CollectRunDocuments(const ListedDocuments& list, QObject* list_window);
// A label sheet's documents: the path and page count of each.
std::vector<LabelDocument> LabelDocumentsOf(const std::vector<RunDocument>& documents);

}  // namespace numdesk
