#pragma once
// What a run is given: stamp settings from the Bates Numbers and Rename pages' values,
// numbered for the whole list, and the documents of the list's rows in row order.
#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

#include "checker/checked_documents.hpp"
#include "labels/label_sheet_writer.hpp"
#include "runs/run_document.hpp"
#include "stamp/stamp_settings.hpp"

namespace numdesk {

// The list's counts that number a run.
struct ListCounts {
  std::int64_t documents = 0;
  std::int64_t total_pages = 0;
};

// New settings from the pages' `options`, numbered for the whole list: the run's last Bates
// number and last document number are set in their context. With Stamp First Pages as
// `chosen_action` (the Run page's selected action) only first pages are stamped, one number a
// document; `options.first_pages_only` is not read.
std::unique_ptr<StampSettings> AssembleStampSettings(StampOptions options, int chosen_action,
                                                     const ListCounts& list);

// Sets the run's last Bates number, `[bates-count]`, for `numbered_pages` pages numbered from
// the current Bates number on.
void SetLastBatesNumber(StampSettings& settings, std::int64_t numbered_pages);

// One document per row of `list`, in row order; the run tells `list_window` of renames.
std::vector<RunDocument> CollectRunDocuments(const ListedDocuments& list, QObject* list_window);
// A label sheet's documents: the path and page count of each.
std::vector<LabelDocument> LabelDocumentsOf(const std::vector<RunDocument>& documents);

}  // namespace numdesk
