#pragma once
// The worker that writes a label sheet into the temporary folder and opens it, for the Run
// page (which keeps it as its run's worker) and for Quick Labels' progress dialog. Its window
// sees the texts and the bar's steps (one per 1 % of the labels); the window holds the
// worker's cancel callback from the start, and the worker tests its flag at each step. A sheet
// that is not finished leaves no file behind.
#include <filesystem>
#include <memory>
#include <vector>

#include "labels/label_sheet_writer.hpp"
#include "platform/owned_file.hpp"
#include "progress/progress_cancel_callback.hpp"
#include "progress/progress_thread.hpp"
#include "resources/resource_format.hpp"
#include "runs/run_worker.hpp"

namespace numdesk {

class LabelThread : public CProgressThread, public RunWorker {
  Q_OBJECT

 public:
  // `owner` removes the output file again unless the sheet is finished.
  LabelThread(std::unique_ptr<LabelSheetWriter> writer, std::filesystem::path output,
              platform::OwnedFile owner);
  // Waits for the thread before the writer it uses goes.
  ~LabelThread() override;

  // As a run's worker: started for an owner that keeps it.
  void Start() override;

 protected:
  // Hands the window the cancel callback before the work begins, so that a window that goes
  // at once can still stop it.
  void Starting() override;
  int Run() override;

 private:
  void Post(int text_id, std::initializer_list<FormatArgument> arguments = {});
  void Work();
  // Throws UserCanceledException once the window has cancelled, and tells it that the
  // worker saw the cancel.
  void StopIfCanceled();

  std::unique_ptr<LabelSheetWriter> writer_;
  std::filesystem::path output_;
  platform::OwnedFile owner_;
  std::shared_ptr<CancelFlag> cancel_flag_ = std::make_shared<CancelFlag>(0);
  // Kept here; the window holds it weakly.
  std::shared_ptr<ProgressCancelCallback> cancel_ =
      std::make_shared<ProgressCancelCallback>(cancel_flag_);
};

// A label thread, not started, for `documents` on paper `paper_index` (0 when outside the
// table) with the run's stamp settings; the registry's `label_layout` orders the labels.
std::unique_ptr<LabelThread> LabelThreadFactory(std::unique_ptr<StampSettings> settings,
                                                int paper_index,
                                                std::vector<LabelDocument> documents);

// The last Bates number that `[bates-count]` shows: that of these documents, not of the list.
void SetLastBatesNumber(StampSettings& settings, const std::vector<LabelDocument>& documents);

// The most labels, up to `at_most`, that Quick Labels can ask of the label thread on paper
// `paper_index` with `settings`: the largest count whose sheet the writer does not refuse as
// too large. 0 when not even one label fits.
std::uint32_t MostQuickLabels(const StampSettings& settings, int paper_index,
                              std::uint32_t at_most);

}  // namespace numdesk
