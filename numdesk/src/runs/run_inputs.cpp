#include "runs/run_inputs.hpp"

#include "platform/saturate.hpp"
#include "resources/utf8_text.hpp"
#include "runs/run_actions.hpp"

namespace numdesk {

std::unique_ptr<StampSettings> AssembleStampSettings(const StampPageValues& pages,
                                                     int chosen_action, const ListCounts& list) {
  StampOptions options;
  options.bates_text = Utf8FromText(pages.number_text);
  options.location_bits = pages.location_bits;
  options.alternate = pages.alternate;
  options.distance_in_points = pages.distance_in_inches * 72;
  options.font_index = pages.font_index;
  options.font_size_in_points = pages.font_size_in_points;
  options.dodge = pages.dodge;
  options.page_label_pattern = pages.page_pattern;
  options.document_name_pattern = pages.document_pattern;
  options.first_pages_only = chosen_action == run_actions::kStampFirst;
  auto settings = std::make_unique<StampSettings>(options);

  // With first pages only, each document takes one number.
  SetLastBatesNumber(*settings, options.first_pages_only ? list.documents : list.total_pages);
  NamePatternContext& context = settings->Context();
  context.SetNumber(TokenKind::kDocCount,
                    context.Number(TokenKind::kDocNumber) + list.documents - 1);
  return settings;
}

void SetLastBatesNumber(StampSettings& settings, std::int64_t numbered_pages) {
  NamePatternContext& context = settings.Context();
  context.SetNumber(TokenKind::kBatesCount,
                    context.Number(TokenKind::kBatesNumber) + numbered_pages - 1);
}

std::vector<RunDocument> CollectRunDocuments(const ListedDocuments& list, QObject* list_window) {
  std::vector<RunDocument> documents;
  for (int row = 0; row < list.GetCount(); ++row) {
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
