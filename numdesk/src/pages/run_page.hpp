#pragma once
// The Run page: the action, Run and Cancel, the progress bar and the run log. Closing the
// application goes through this page, so that a running job can be stopped first.
#include <memory>
#include <string>
#include <vector>

#include "labels/label_sheet_writer.hpp"
#include "pages/wizard_page.hpp"
#include "settings/state_document.hpp"

namespace numdesk {

class CBatesPage;
class CListPage;
class CRenamePage;
class LabelThread;

class CRunPage : public WizardPage, public PageState {
  Q_OBJECT

 public:
  explicit CRunPage(QWidget* parent = nullptr);

  // Empties the log box and disables Export.
  void ClearLog();
  // The application is closing: asks the view to save the state and the frame to close.
  void OnClose();
  // The wizard view, which saves the state when the application closes.
  void SetView(QObject* view) { view_ = view; }
  // The sibling pages that a run reads.
  void SetPages(CListPage* list_page, CBatesPage* bates_page, CRenamePage* rename_page) {
    list_page_ = list_page;
    bates_page_ = bates_page;
    rename_page_ = rename_page;
  }
  // A label-sheet thread, not started, for `documents` on paper `paper_index`, with the stamp
  // settings the pages give now.
  std::unique_ptr<LabelThread> LabelThreadFactory(int paper_index,
                                                  std::vector<LabelDocument> documents);

  // Makes `id` (1018, 1088, 1019 or 1020) the chosen action.
  void SelectAction(int id);

  // The page's member of the state document: its stored controls and the CSV log.
  void LoadJson(const nlohmann::json& member) override;
  nlohmann::json SaveJson() override;

 private:
  void OnActionChanged();

  QObject* view_ = nullptr;
  CListPage* list_page_ = nullptr;
  CBatesPage* bates_page_ = nullptr;
  CRenamePage* rename_page_ = nullptr;
  std::string csv_text_;  // the spreadsheet log of the last run, UTF-8
};

}  // namespace numdesk
