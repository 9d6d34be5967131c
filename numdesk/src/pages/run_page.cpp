/*
 * Runs the page's chosen action. Run passes the sibling pages to CheckRun, then RunLifetime starts
 * either a label-sheet thread or a RunJob built from the Bates, Rename and List pages. Workers
 * answer with events that event() hands to TakeWorkerMessage along with the hooks made once in the
 * constructor; those hooks move the bar model, append to the log and end the run. RunLogs keeps
 * the log text and the CSV, which Export writes and the state document stores. While any work
 * reports itself busy, the clock redraws the bar every second.
 */
#include "pages/run_page.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "controls/busy_progress_bar.hpp"
#include "controls/progress_bar_display.hpp"
#include "dialogs/modify_warning.hpp"
#include "labels/label_papers.hpp"
#include "messages/app_messages.hpp"
#include "messages/window_messages.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pages/rename_page.hpp"
#include "pool/engine_pool.hpp"
#include "progress/progress_reporter.hpp"
#include "progress/worker_messages.hpp"
#include "resources/string_table.hpp"
#include "resources/utf8_text.hpp"
#include "runs/label_thread.hpp"
#include "runs/run_job.hpp"
#include "runs/run_journal.hpp"
#include "runs/run_checks.hpp"
#include "settings/bound_controls.hpp"
#include "ui/edit_text.hpp"

namespace numdesk {
namespace {

constexpr int kIdStampFirst = run_actions::kStampFirst;
constexpr int kIdPapers = 1064;
constexpr int kIdCancel = 1047;
constexpr int kIdBar = 1026;
constexpr int kIdExport = 1090;

constexpr int kStoppedText = 61272;  // "Stopped."

// Each control is given by id, kind, caption and rectangle. Papers, Cancel and Export start
// disabled: OnActionChanged, SetRunning and the logging methods enable them later.
constexpr auto kControls = std::to_array<ControlSpec>({
    {1048, ControlKind::kGroupBox, u"Action", {7, 3, 266, 70}},
    {CRunPage::kIdStampAll, ControlKind::kRadioButton, u"Stamp &All Pages", {14, 15, 120, 10}},
    {kIdStampFirst, ControlKind::kRadioButton, u"Sta&mp First Pages", {14, 28, 120, 10}},
    {CRunPage::kIdUndo, ControlKind::kRadioButton, u"&Undo Stamps", {14, 41, 120, 10}},
    {CRunPage::kIdLabels, ControlKind::kRadioButton, u"Create &Label Sheet:", {14, 55, 86, 10}},
    {kIdPapers, ControlKind::kDropDownList, u"", {102, 53, 164, 14}, kDisabled},
    {kIdRun, ControlKind::kPushButton, u"&Run", {7, 79, 50, 14}},
    {kIdCancel, ControlKind::kPushButton, u"&Cancel", {61, 79, 50, 14}, kDisabled},
    {kIdBar, ControlKind::kProgressBar, u"", {7, 97, 266, 10}},
    {CRunPage::kIdLog, ControlKind::kReadOnlyMultiLineEdit, u"", {7, 111, 266, 63}},
    {1022, ControlKind::kPushButton, u"<< &Back", {167, 179, 50, 14}},
    {kIdExport, ControlKind::kPushButton, u"E&xport...", {223, 179, 50, 14}, kDisabled},
});

// How the controls follow the page's edges; Back and Export keep to the bottom right corner.
constexpr auto kAnchors = std::to_array<AnchorTableEntry>({
    {1048, 3},
    {kIdRun, 0x101},
    {kIdCancel, 0x102},
    {1026, 3},
    {CRunPage::kIdLog, 15},
    {1022, 0x0A},
    {kIdExport, 0x0A},
});

// The log is the first stored control; the page keeps its text itself.
static_assert(kRunControls[0].id == CRunPage::kIdLog);
// The remaining stored controls go through the binder as they stand. The log's text is loaded and
// saved by hand, so that RunLogs keeps its CR LF pairs.
constexpr auto kStoredChoices = std::span(kRunControls).subspan(1);

}  // namespace

// ui_ is taken from the built control map before the body uses it. worker_hooks_ captures this,
// but its lambdas run only when worker events arrive after construction.
CRunPage::CRunPage(QWidget* parent)
    : WizardPage(kControls, {280, 198}, kAnchors, parent),
      ui_(TakeUi(control_map())),
      worker_hooks_(WorkerHooks()) {
  // Papers are listed in LabelPapers() order, so the combo's current index is the paper_index
  // handed to the label thread.
  for (const LabelPaperEntry& paper : LabelPapers())
    ui_.papers->addItem(
        QString::fromUtf16(paper.name.data(), static_cast<qsizetype>(paper.name.size())));
  // Stamp All is checked before the toggled signals are connected, and SelectAction calls
  // OnActionChanged itself, so Papers starts out matching it.
  SelectAction(kIdStampAll);
  // Every toggle, on or off, refreshes Papers. A switch between two actions calls it twice with
  // the same result.
  for (const ActionButton& action : ui_.actions)
    connect(action.button, &QAbstractButton::toggled, this, [this] { OnActionChanged(); });
  // The clock is parented to the page, so Qt deletes it with the page. OnBusy keeps it running
  // only while something is busy.
  busy_clock_ = new QTimer(this);
  busy_clock_->setInterval(1000);
  connect(busy_clock_, &QTimer::timeout, this, [this] { ShowBar(); });
  ShowBar();
}

// Each action keeps its id beside its button, so ChosenAction and SelectAction can map between the
// two. The order of this list is the order in which ChosenAction searches.
CRunPage::Ui CRunPage::TakeUi(const ControlMap& controls) {
  const auto action = [&](int id) { return ActionButton{id, &controls.As<QAbstractButton>(id)}; };
  return Ui{
      .actions = {action(kIdLabels), action(kIdStampAll), action(kIdUndo), action(kIdStampFirst)},
      .labels = &controls.As<QAbstractButton>(kIdLabels),
      .papers = &controls.As<QComboBox>(kIdPapers),
      .run = &controls.At(kIdRun),
      .cancel = &controls.At(kIdCancel),
      .bar = &controls.As<BusyProgressBar>(kIdBar),
      .log = &controls.As<QPlainTextEdit>(kIdLog),
      .export_button = &controls.At(kIdExport)};
}

CRunPage::~CRunPage() = default;

// Run, Cancel and Export are handled here; every other id goes to WizardPage.
void CRunPage::OnButton(int id) {
  switch (id) {
    case kIdRun: OnRun(); break;
    case kIdCancel: OnCancel(); break;
    case kIdExport: OnExport(); break;
    default: WizardPage::OnButton(id); break;
  }
}

// Command events let the view run the chosen action or an export without a click. Worker messages
// are recognised by type and consumed here, and everything else goes to WizardPage.
bool CRunPage::event(QEvent* event) {
  if (event->type() == kCommandEventType) {
    switch (static_cast<CommandEvent*>(event)->id()) {
      case kIdRun: OnRun(); return true;
      case kIdExportText: OnExportText(); return true;
      case kIdExportCsv: OnExportCsv(); return true;
      default: return WizardPage::event(event);
    }
  }
  if (!IsWorkerMessage(event->type())) return WizardPage::event(event);
  OnWorkerMessage(*static_cast<AppMessageEvent*>(event));
  return true;
}

// The first checked button in ui_.actions order wins.
int CRunPage::ChosenAction() const {
  for (const ActionButton& action : ui_.actions)
    if (action.button->isChecked()) return action.id;
  return 0;
}

// A loaded state may choose no action: Run then starts nothing.
void CRunPage::OnRun() {
  if (const int action = ChosenAction(); action != 0) Run(action);
}

void CRunPage::Run(int action) {
  // PassesChecks runs inside TryBegin. kBusy returns silently, while kRefused still emits
  // RunEnded, so that anything waiting on the page is released.
  switch (lifetime_.TryBegin([&] { return PassesChecks(action); })) {
    case RunLifetime::Begin::kBusy: return;
    case RunLifetime::Begin::kRefused: emit RunEnded(); return;  // a task that waited may go
    case RunLifetime::Begin::kStarted: break;
  }
  // The spreadsheet export is of the run the log shows last, even one that writes no rows.
  logs_.TakeCsv({});
  // Run is swapped for Cancel before the worker is started, so a stop is possible as soon as the
  // worker runs.
  SetRunning(true);
  try {
    if (action == kIdLabels)
      StartLabelSheet();
    else
      StartJob(action);
  } catch (const std::exception& error) {
    // A run that cannot start (no engine program, settings the pages cannot make) says why
    // and leaves the page ready for the next.
    LogError(error.what());
    // StartFailed and SetRunning(false) undo what TryBegin and SetRunning(true) did before
    // RunEnded tells listeners the page is free.
    lifetime_.StartFailed();
    SetRunning(false);
    emit RunEnded();
  }
}

// CheckRun calls these lambdas and stops at the first refusal. The label sheet checks the Bates
// page with ValidateForLabels; every other action uses Validate.
bool CRunPage::PassesChecks(int action) {
  const std::optional<RunRefusal> refusal =
      CheckRun(action, {.list_empty = [this] { return list_page_->IsEmpty(); },
                        .rename_valid = [this] { return rename_page_->Validate(); },
                        .bates_valid =
                            [this, action] {
                              return action == kIdLabels ? bates_page_->ValidateForLabels()
                                                         : bates_page_->Validate();
                            },
                        .confirm_modifying = [this] { return ConfirmModifyingDocuments(this); }});
  if (!refusal) return true;
  if (refusal->text_id != 0) ShowPlainMessage(refusal->caption_id, refusal->text_id);
  if (refusal->tab == RunRefusal::kNoTab) return false;
  // A refusal can bring the user to the tab at fault. Posted, the switch happens after this
  // returns; sent, it happens before the method goes on.
  if (refusal->tab_posted)
    PostAppMessage(view_, WM_VIEW_SELECT_TAB, refusal->tab);
  else
    SendAppMessage(view_, WM_VIEW_SELECT_TAB, refusal->tab);
  return false;
}

void CRunPage::StartLabelSheet() {
  // The label thread registers a cancel callback, as the run jobs do, and tests its flag. The
  // page keeps it as it keeps a run job, so that it never outlives the page.
  auto thread =
      LabelThreadFactory(ui_.papers->currentIndex(), LabelDocumentsOf(CollectDocuments()));
  thread->SetWindow(this);
  lifetime_.StartJob(std::move(thread));
}

void CRunPage::StartJob(int action) {
  EnginePool& pool = pool_ != nullptr ? *pool_ : EnginePool::instance();
  // Engines lost earlier, or never started, get another chance with every run.
  pool.startMissing();
  // Undo needs no stamp settings. A null pointer selects the undo RunJob constructor and an undo
  // journal.
  std::unique_ptr<StampSettings> settings =
      run_actions::IsStamp(action) ? BuildStampSettings() : nullptr;
  auto reporter = std::make_unique<ProgressReporter>(this, ProgressReporter::Mode::kAppend);
  std::vector<RunDocument> documents = CollectDocuments();
  // Kept on disk as the run goes, so that a next start can tell a run cut short.
  auto journal = RunJournal::Begin(settings ? RunKind::kStamp : RunKind::kUndo, documents);
  auto job = settings ? std::make_unique<RunJob>(std::move(settings), std::move(documents),
                                                 std::move(reporter), pool)
                      : std::make_unique<RunJob>(std::move(documents), std::move(reporter), pool);
  // If the journal cannot be begun, the run still goes ahead: the error goes into the log and the
  // job runs without a journal.
  if (journal)
    job->KeepJournal(std::move(*journal));
  else
    LogText(journal.error() + QStringLiteral("\r\n"));
  // Only this action asks the job to print the documents it stamps.
  if (action == kIdStampAndPrint) job->PrintStampedDocuments();
  lifetime_.StartJob(std::move(job));
}

std::unique_ptr<LabelThread> CRunPage::LabelThreadFactory(int paper_index,
                                                          std::vector<LabelDocument> documents) {
  return numdesk::LabelThreadFactory(BuildStampSettings(), paper_index, std::move(documents));
}

// Settings are built afresh on each call, so the count follows the pages' present values. The
// settings live only for this call.
std::uint32_t CRunPage::MostQuickLabels(int paper_index, std::uint32_t at_most) {
  return numdesk::MostQuickLabels(*BuildStampSettings(), paper_index, at_most);
}

std::unique_ptr<StampSettings> CRunPage::BuildStampSettings() {
  // Apply comes first, so that the patterns read below are rebuilt from the Bates page's current
  // starting number.
  rename_page_->Apply();
  StampOptions options;
  options.bates_text = Utf8FromText(bates_page_->number_text());
  options.location_bits = bates_page_->GetLocationBits();
  options.alternate = bates_page_->alternate();
  // For example, a distance of 2 gives 144 points.
  options.distance_in_points = bates_page_->distance() * 72;
  options.font_index = bates_page_->GetFontIndex();
  options.font_size_in_points = bates_page_->font_size();
  options.dodge = bates_page_->dodge();
  options.page_label_pattern = rename_page_->GetPagePattern();
  options.document_name_pattern = rename_page_->GetDocumentPattern();
  // The chosen action and the list's document and page counts let AssembleStampSettings number the
  // documents across the whole list.
  return AssembleStampSettings(
      std::move(options), ChosenAction(),
      ListCounts{.documents = list_page_->GetCount(), .total_pages = list_page_->GetTotalPages()});
}

std::vector<RunDocument> CRunPage::CollectDocuments() const {
  return CollectRunDocuments(*list_page_, list_page_);
}

void CRunPage::SetRunning(bool running) {
  QWidget* enabled = running ? ui_.cancel : ui_.run;
  QWidget* disabled = running ? ui_.run : ui_.cancel;
  enabled->setEnabled(true);
  // Focus moves to the button being enabled before the other one is disabled, so the keyboard
  // lands on the button that can be used now.
  if (disabled->hasFocus()) enabled->setFocus(Qt::OtherFocusReason);
  disabled->setEnabled(false);
}

void CRunPage::OnCancel() { Stop(); }

void CRunPage::OnClose() {
  // While a worker runs, Close stops it and this returns. OnWorkerFinished calls OnClose again
  // once the end asks for a close.
  if (!lifetime_.Close([this] { ShowStopping(); })) return;  // closes once the worker has ended
  // Both messages are posted, the save before the close; the save is skipped when no view was set.
  if (view_ != nullptr) PostAppMessage(view_, WM_VIEW_SAVE_STATE);
  PostAppMessage(window(), WM_FRAME_CLOSE);
}

void CRunPage::Stop() {
  lifetime_.Stop([this] { ShowStopping(); });
}

void CRunPage::ShowStopping() {
  // Appended now, not posted: the worker may post its last words the moment it is told.
  AppendLog(logs_.StoppingLine());
  ui_.export_button->setEnabled(true);
  // Focus leaves Cancel for the log before Cancel is disabled.
  if (ui_.cancel->hasFocus()) ui_.log->setFocus(Qt::OtherFocusReason);
  ui_.cancel->setEnabled(false);
}

void CRunPage::ShowCutShortRun(const QString& text) { LogText(text); }

void CRunPage::LogText(const QString& text) {
  AppendLog(text);
  ui_.export_button->setEnabled(true);
}

void CRunPage::OnWorkerMessage(AppMessageEvent& message) {
  // The bar is redrawn after every worker message, whether the message moved the model or changed
  // the busy state.
  TakeWorkerMessage(message, bar_model_, lifetime_.cancel_state(), worker_hooks_);
  ShowBar();
}

WorkerMessageHooks CRunPage::WorkerHooks() {
  return {// A new range starts the bar over.
          .bar_moved =
              [this](int type) {
                if (type == WM_WORKER_SET_RANGE) bar_model_.SetPos(0);
              },
          .log_text = [this](const QString& text) { LogText(text); },
          // The page never asks the user: the worker goes on unless it was stopped.
          .question = [](const std::shared_ptr<AutoResetEvent>& question) { question->Set(); },
          .finished = [this] { OnWorkerFinished(); },
          .data_text =
              [this](const std::string& text) {
                // This CSV replaces the empty one taken when the run began.
                logs_.TakeCsv(text);
                // A stopped run did not get through its documents: the bar keeps showing how far
                // it got.
                if (!lifetime_.stopping()) bar_model_.Fill();
              },
          .busy = [this](const QString& what, bool busy) { OnBusy(what, busy); },
          .other =
              [this](AppMessageEvent& message) {
                // Among messages the switch does not handle, only the extra position delta is
                // used; the rest are dropped.
                if (message.message() == kWorkerDeltaPosToo) bar_model_.DeltaPos(message.wparam());
              }};
}

void CRunPage::OnBusy(const QString& what, bool busy) {
  if (busy)
    busy_.Start(what, BusyWork::Clock::now());
  else
    busy_.End(what);
  // The clock runs exactly while something is busy, so the time spent shown on the bar advances
  // every second.
  if (!busy_.busy())
    busy_clock_->stop();
  else if (!busy_clock_->isActive())
    busy_clock_->start();
}

void CRunPage::OnWorkerFinished() {
  // Whatever the worker left unended has ended with it.
  busy_.Clear();
  busy_clock_->stop();
  ShowBar();
  // The end tells whether the worker saw a stop and whether a close is waiting on it.
  const RunLifetime::End end = lifetime_.Finished();
  // The worker's texts all came before its end: this one follows them.
  if (end.stopped) LogText(LoadResourceString(kStoppedText) + QStringLiteral("\r\n"));
  SetRunning(false);
  // A waiting close goes ahead in place of RunEnded, since OnClose now finds no worker.
  if (end.close)
    OnClose();
  else
    emit RunEnded();
}

void CRunPage::ShowBar() {
  // Busy work takes over the bar, showing the oldest busy item and the time spent on it. When
  // nothing is busy, the bar returns to the model's position.
  if (const auto oldest = busy_.OldestAt(BusyWork::Clock::now()))
    return ui_.bar->ShowBusy(oldest->what + QStringLiteral(": ") + SpentText(oldest->spent));
  ui_.bar->EndBusy();
  ShowProgressBar(*ui_.bar, bar_model_);
}

void CRunPage::AppendLog(const QString& text) {
  QPlainTextEdit* box = ui_.log;
  // The user's selection is saved as anchor and position, the text goes in through a separate
  // cursor at the end, and the selection is rebuilt. The box receives what logs_.Append returns,
  // while logs_ keeps the text.
  const QTextCursor kept = box->textCursor();
  const int anchor = kept.anchor();
  const int position = kept.position();
  QTextCursor end(box->document());
  end.movePosition(QTextCursor::End);
  end.insertText(logs_.Append(text));
  QTextCursor restored(box->document());
  restored.setPosition(anchor);
  restored.setPosition(position, QTextCursor::KeepAnchor);
  box->setTextCursor(restored);
  // The new text is in view, wherever the user's selection is.
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void CRunPage::LogError(const std::string& what) {
  AppendLog(RunLogs::ErrorLine(what));
  ui_.export_button->setEnabled(true);
}

void CRunPage::ClearLog() {
  ui_.log->clear();
  logs_.ClearText();
  ui_.export_button->setEnabled(false);
}

// The menu is made on first use and kept, parented to the page. Its second action, the spreadsheet
// export, is enabled only when the last run left CSV text.
void CRunPage::OnExport() {
  if (export_menu_ == nullptr) {
    export_menu_ = new QMenu(this);
    connect(export_menu_->addAction(QStringLiteral("Export to text file")), &QAction::triggered,
            this, &CRunPage::OnExportText);
    connect(export_menu_->addAction(QStringLiteral("Export to spreadsheet")), &QAction::triggered,
            this, &CRunPage::OnExportCsv);
  }
  export_menu_->actions().at(1)->setEnabled(!logs_.csv().empty());
  QWidget* button = ui_.export_button;
  // The menu opens at the button's top right corner, mapped to screen coordinates.
  export_menu_->popup(button->mapToGlobal(button->rect().topRight()));
}

// Whatever the export returns is appended, so its result shows in the log.
void CRunPage::OnExportText() { AppendLog(logs_.ExportText()); }

void CRunPage::OnExportCsv() { AppendLog(logs_.ExportCsv()); }

void CRunPage::LoadJson(const nlohmann::json& member) {
  // The log text is loaded and shown first, then the stored controls, then the CSV.
  // OnActionChanged is called explicitly so Papers matches the loaded action, and Export is
  // enabled only if log text came back.
  DialogJsonBinder binder(control_map(), member);
  std::string log;
  binder.LoadString(log, kRunControls[0].key);
  logs_.LoadText(log);
  SetEditText(*ui_.log, logs_.text());
  LoadBoundControls(binder, kStoredChoices);
  std::string csv;
  binder.LoadString(csv, kRunCsvKey);
  logs_.TakeCsv(std::move(csv));
  OnActionChanged();
  ui_.export_button->setEnabled(!logs_.text().isEmpty());
}

nlohmann::json CRunPage::SaveJson() {
  DialogJsonBinder binder(control_map());
  // The log is saved from logs_, keeping its CR LF pairs, rather than from the box's text.
  binder.SaveString(logs_.TextUtf8(), kRunControls[0].key);
  SaveBoundControls(binder, kStoredChoices);
  binder.SaveString(logs_.csv(), kRunCsvKey);
  return binder.value();
}

void CRunPage::SelectAction(int id) {
  const auto action = std::ranges::find(ui_.actions, id, &ActionButton::id);
  // An id outside the four actions throws instead of leaving the choice unchanged.
  if (action == ui_.actions.end())
    throw std::logic_error("the Run page has no action " + std::to_string(id));
  action->button->setChecked(true);
  OnActionChanged();
}

// The paper list matters only for a label sheet.
void CRunPage::OnActionChanged() { ui_.papers->setEnabled(ui_.labels->isChecked()); }

}  // namespace numdesk
