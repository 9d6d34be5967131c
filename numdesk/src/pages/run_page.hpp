#pragma once
// The Run page: the action, Run and Cancel, the progress bar and the run log. It shows a run
// and forwards to the plain classes of runs/: the checks before a run, the settings and the
// documents from the sibling pages, the run's lifetime and its logs. It starts the stamp, undo
// and label-sheet workers and receives their messages. Closing the application goes through
// this page, so that a running job can be stopped first.
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pages/wizard_page.hpp"
#include "progress/busy_work.hpp"
#include "progress/progress_bar_model.hpp"
#include "progress/worker_message_switch.hpp"
#include "runs/run_actions.hpp"
#include "runs/run_inputs.hpp"
#include "runs/run_lifetime.hpp"
#include "runs/run_logs.hpp"
#include "settings/state_document.hpp"

class QAbstractButton;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

namespace numdesk {

class AppMessageEvent;
class BusyProgressBar;
class CBatesPage;
class CListPage;
class CRenamePage;
class EnginePool;
class LabelThread;

class CRunPage : public WizardPage, public PageState {
  Q_OBJECT

 public:
  // The commands of the Export menu.
  static constexpr int kIdExportText = 32800;
  static constexpr int kIdExportCsv = 32801;
  // The actions and the log.
  static constexpr int kIdStampAll = run_actions::kStampAll;
  static constexpr int kIdUndo = run_actions::kUndo;
  static constexpr int kIdLabels = run_actions::kLabels;
  static constexpr int kIdLog = 1017;

  explicit CRunPage(QWidget* parent = nullptr);
  ~CRunPage() override;

  // Starts the run of `action` (1018, 1088, 1019, 1020, or the Bates page's 1079 and 1080)
  // after its checks; does nothing while a worker runs.
  void Run(int action);
  // Appends `text` to the log as it stands, keeping the user's selection in the box.
  void AppendLog(const QString& text);
  // Empties the log box and disables Export.
  void ClearLog();
  // Adds what is known of a run cut short (a run of an earlier start that did not end) to the
  // log, which can then be exported.
  void ShowCutShortRun(const QString& text);
  // True while a run is being checked (its message boxes and the warning may be open) and from
  // its start until its worker has finished.
  bool IsBusy() const { return lifetime_.busy(); }
  // The application is closing: when idle, asks the view to save the state and the frame to
  // close; while a worker runs, stops it and closes once it has ended.
  void OnClose();
  // The wizard view, which saves the state when the application closes and shows the tabs.
  void SetView(QObject* view) { view_ = view; }
  // The sibling pages that a run reads.
  void SetPages(CListPage* list_page, CBatesPage* bates_page, CRenamePage* rename_page) {
    list_page_ = list_page;
    bates_page_ = bates_page;
    rename_page_ = rename_page;
  }
  // The engines of the stamp and undo runs (the process's pool unless set).
  void SetEnginePool(EnginePool& pool) { pool_ = &pool; }

  // A label-sheet thread, not started, for `documents` on paper `paper_index`, with the stamp
  // settings the pages give now.
  std::unique_ptr<LabelThread> LabelThreadFactory(int paper_index,
                                                  std::vector<LabelDocument> documents);
  // The most labels, up to `at_most`, that a Quick Labels sheet on paper `paper_index` can hold
  // with the stamp settings the pages give now.
  std::uint32_t MostQuickLabels(int paper_index, std::uint32_t at_most);
  // New settings from the Bates Numbers and Rename pages, numbered for the whole list.
  std::unique_ptr<StampSettings> BuildStampSettings();
  // One document per row of the list, in row order.
  std::vector<RunDocument> CollectDocuments() const;

  // Makes `id` (1018, 1088, 1019 or 1020) the chosen action.
  void SelectAction(int id);
  // The chosen action's id, or 0 when none is chosen.
  int ChosenAction() const;

  // The log exactly as appended, line breaks CR LF.
  const QString& log_text() const { return logs_.text(); }
  const std::string& csv_text() const { return logs_.csv(); }

  // The page's member of the state document: its stored controls and the CSV log.
  void LoadJson(const nlohmann::json& member) override;
  nlohmann::json SaveJson() override;

 signals:
  // The page is no longer busy: a run's worker has finished, or a run stopped at its checks
  // or could not start.
  void RunEnded();

 protected:
  bool event(QEvent* event) override;
  void OnButton(int id) override;

 private:
  // An action's radio button and its id.
  struct ActionButton {
    int id;
    QAbstractButton* button;
  };
  // The controls the page reads and sets, taken once after building.
  struct Ui {
    // In the order the page looks for the chosen one: 1020, 1018, 1019, 1088.
    std::array<ActionButton, 4> actions;
    QAbstractButton* labels;
    QComboBox* papers;
    QWidget* run;
    QWidget* cancel;
    BusyProgressBar* bar;
    QPlainTextEdit* log;
    QWidget* export_button;
  };
  static Ui TakeUi(const ControlMap& controls);

  void OnRun();
  // The checks before a run, in order; false when one stops it, once the page has shown why.
  bool PassesChecks(int action);
  void OnCancel();
  void OnActionChanged();
  void OnExport();
  void OnExportText();
  void OnExportCsv();
  void OnWorkerMessage(AppMessageEvent& message);
  WorkerMessageHooks WorkerHooks();
  void OnWorkerFinished();
  // Run and Cancel as a run starts or ends.
  void SetRunning(bool running);
  // The first chosen action in the order 1020, 1018, 1019, 1088; 0 when none is.
  void StartLabelSheet();
  void StartJob(int action);
  // Appends "Error: `what`" to the log, which can then be exported.
  void LogError(const std::string& what);
  // Appends a text to the log as a worker's text is, which can then be exported.
  void LogText(const QString& text);
  // Tells a running worker to stop, once.
  void Stop();
  // "Stopping..." is in the log, on a line of its own, before the worker can say anything
  // about the stop, and Cancel has nothing more to do.
  void ShowStopping();
  // The bar as the model has it, or busy with the long work in hand and the time spent on it.
  void ShowBar();
  void OnBusy(const QString& what, bool busy);

  const Ui ui_;
  const WorkerMessageHooks worker_hooks_;
  QObject* view_ = nullptr;
  CListPage* list_page_ = nullptr;
  CBatesPage* bates_page_ = nullptr;
  CRenamePage* rename_page_ = nullptr;
  EnginePool* pool_ = nullptr;
  RunLifetime lifetime_;
  QMenu* export_menu_ = nullptr;
  ProgressBarModel bar_model_;
  BusyWork busy_;
  QTimer* busy_clock_ = nullptr;  // shows the time spent every second while busy
  // The box shows the text log; this keeps it with its CR LF pairs, which the box drops.
  RunLogs logs_;
};

}  // namespace numdesk
