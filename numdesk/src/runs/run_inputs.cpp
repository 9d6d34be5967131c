/*
 * Turns the pages' options and the list's counts into numbered stamp settings, and the list's rows
 * into run and label documents.
 */
#include "runs/run_inputs.hpp"

#include "platform/saturate.hpp"
#include "runs/run_actions.hpp"

namespace numdesk {

std::unique_ptr<StampSettings> AssembleStampSettings(StampOptions options, int chosen_action,
                                                     const ListCounts& list) {
  options.first_pages_only = chosen_action == run_actions::kStampFirst;
  auto settings = std::make_unique<StampSettings>(options);

  // With first pages only, each document takes one number.
  SetLastBatesNumber(*settings, options.first_pages_only ? list.documents : list.total_pages);
  NamePatternContext& context = settings->Context();
  // The last document's number: document number 5 with 3 documents gives 5 + 3 − 1 = 7.
  context.SetNumber(TokenKind::kDocCount,
                    context.Number(TokenKind::kDocNumber) + list.documents - 1);
  return settings;
}

void SetLastBatesNumber(StampSettings& settings, std::int64_t numbered_pages) {
  NamePatternContext& context = settings.Context();
  // Bates number 100 with 10 pages gives 109; with 0 pages it gives 99, one below the first.
  context.SetNumber(TokenKind::kBatesCount,
                    context.Number(TokenKind::kBatesNumber) + numbered_pages - 1);
}

std::vector<RunDocument> CollectRunDocuments(const ListedDocuments& list, QObject* list_window) {
  std::vector<RunDocument> documents;
  for (int row = 0; row < list.GetCount(); ++row) {
    // The row index becomes item_id, and a page count too large for int32 is clamped by the
    // saturating narrow rather than wrapped.
    documents.push_back(RunDocument{
        list_window, row, list.GetPath(row).toStdU16String(),
        platform::saturating_narrow<std::int32_t>(ListedPageCount(list.GetPagesText(row)))});
  }
  return documents;
}

std::vector<LabelDocument> LabelDocumentsOf(const std::vector<RunDocument>& documents) {
  std::vector<LabelDocument> labels;
  for (const RunDocument& document : documents)
    labels.push_back(LabelDocument{
        document.path, platform::saturating_narrow<std::uint32_t>(document.page_count)});
  return labels;
}

}  // namespace numdesk
