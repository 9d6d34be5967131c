#include "shell/child_view.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "dialogs/bates_options.hpp"
#include "pages/bates_page.hpp"
#include "pages/list_page.hpp"
#include "pages/rename_page.hpp"
#include "pages/run_page.hpp"
#include "pages/welcome_page.hpp"
#include "resources/string_table.hpp"
#include "runs/run_journal.hpp"
#include "settings/registry.hpp"
#include "messages/app_messages.hpp"
#include "dialogs/help_topics.hpp"
#include "messages/window_messages.hpp"
#include "settings/wizard_state_files.hpp"
#include "shell/child_view_adapters.hpp"
#include "shell/command_line_task.hpp"
#include "ui/control_id.hpp"
#include "ui/edit_box.hpp"
#include "ui/edit_command_route.hpp"

namespace numdesk {
namespace {

constexpr int kIdTabControl = 1009;
constexpr int kCutShortNotice = 61329;  // "The last run did not end: ..."
constexpr int kFileMenuRecentPosition = 4;
constexpr auto kWebsite = "https://numerel.tallowmere.com/";

// The starting-number box, the distance and the font size: the boxes the edit commands reach.
constexpr std::array kNumberBoxes = {CBatesPage::kIdNumberText, CBatesPage::kIdDistance,
                                     CBatesPage::kIdFontSize};

// The help topic of each tab, in tab order; the Bates page's while Quick Labels is open.
constexpr std::array kHelpTopics = {kHelpAbout, kHelpBates, kHelpDocuments, kHelpRename, kHelpRun};

int HelpTopicOf(int tab, bool quick_labels_open) {
  if (tab == CChildView::kBatesTab && quick_labels_open) return kHelpQuickLabels;
  return kHelpTopics.at(static_cast<std::size_t>(tab));
}

// "Numerel (*.nmv4)|*.nmv4||" as Qt writes a filter: the descriptions, one per line.
QString QtFilter(const QString& windows_filter) {
  const QStringList parts = windows_filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].isEmpty()) filters.push_back(parts[i]);
  return filters.join(QStringLiteral(";;"));
}

// The Run page's drop-down list of label papers.
constexpr int kIdLabelPapers = 1064;

void SetShown(QWidget* control, bool shown) {
  control->setVisible(shown);
  control->setEnabled(shown);
}

}  // namespace

CChildView::CChildView(const VersionInfo& version, QMenu* file_menu, QWidget* parent)
    : QWidget(parent),
      recent_(file_menu, kFileMenuRecentPosition, [this](int id) { OpenRecent(id); }),
      list_window_(std::make_unique<ListWindow>(*this)),
      task_steps_(std::make_unique<TaskSteps>(*this)),
      choice_controls_(std::make_unique<ChoiceControls>(*this)),
      list_commands_(*list_window_),
      task_choices_(*choice_controls_),
      command_line_task_(GetRegistry(), *task_steps_) {
  LoadRecent();

  tabs_ = new QTabWidget(this);
  SetControlId(tabs_, kIdTabControl);
  tabs_->setTabPosition(QTabWidget::South);
  tabs_->setDocumentMode(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);

  bates_page_ = new CBatesPage(tabs_);
  run_page_ = new CRunPage(tabs_);
  list_page_ = new CListPage(tabs_);
  welcome_page_ = new CWelcomePage(version, tabs_);
  rename_page_ = new CRenamePage(tabs_);
  run_page_->SetView(this);
  run_page_->SetPages(list_page_, bates_page_, rename_page_);
  bates_page_->SetPages(run_page_, list_page_);
  rename_page_->SetBatesPage(bates_page_);
  list_commands_.SetStateFiles(std::make_unique<WizardStateFiles>(
      StateDocumentPages{*list_page_, *bates_page_, *run_page_, *rename_page_}));
  tabs_->setFont(welcome_page_->font());

  tabs_->addTab(welcome_page_, LoadResourceString(61244));
  tabs_->addTab(bates_page_, LoadResourceString(61223));
  tabs_->addTab(list_page_, LoadResourceString(61222));
  tabs_->addTab(rename_page_, LoadResourceString(61292));
  tabs_->addTab(run_page_, LoadResourceString(61224));

  advanced_renaming_ = ReadOptions(GetRegistry()).advanced_renaming;
  ApplyAdvancedRenaming(advanced_renaming_ != 0);

  tabs_->setCurrentIndex(kAboutTab);
  // A click selects before the tab changes, so the saved state is in the pages first.
  connect(tabs_, &QTabWidget::tabBarClicked, this, [this] { EnsureRestored(); });
  connect(tabs_, &QTabWidget::currentChanged, this, &CChildView::OnTabChanged);
  // A task handed over while a run was being checked or going waits for its end.
  connect(run_page_, &CRunPage::RunEnded, this, &CChildView::RunCommandLineTask,
          Qt::QueuedConnection);
}

CChildView::~CChildView() = default;

int CChildView::CurrentTab() const { return tabs_->currentIndex(); }

void CChildView::EnsureRestored() {
  if (state_restored_) return;
  state_restored_ = true;
  SendAppMessage(this, WM_VIEW_RESTORE_STATE);
}

void CChildView::ShowPage(int index) {
  EnsureRestored();
  tabs_->setCurrentIndex(index);
}

void CChildView::OnTabChanged(int /*index*/) {
  EnsureRestored();
  FocusCurrentPage();
}

// The control that last had the focus on the page, else its first one that takes it.
void CChildView::FocusCurrentPage() {
  QWidget* page = tabs_->currentWidget();
  if (page == nullptr) return;
  QWidget* target = page->focusWidget();
  if (target == nullptr || !target->isVisible() || !target->isEnabled()) {
    target = nullptr;
    for (QWidget* control : page->findChildren<QWidget*>()) {
      if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(page) &&
          control->isEnabled()) {
        target = control;
        break;
      }
    }
  }
  if (target != nullptr) target->setFocus(Qt::TabFocusReason);
}

bool CChildView::event(QEvent* event) {
  const int type = static_cast<int>(event->type());
  if (event->type() == kCommandEventType) {
    OnCommand(static_cast<CommandEvent*>(event)->id());
    return true;
  }
  switch (type) {
    case WM_VIEW_FOCUS_PAGE: FocusCurrentPage(); return true;
    case WM_VIEW_RESTORE_STATE: RestoreState(); return true;
    case WM_VIEW_SAVE_STATE: SaveState(); return true;
    case WM_RUN_COMMAND_LINE_TASK:
      EnsureRestored();
      RunCommandLineTask();
      return true;
    case WM_VIEW_SELECT_TAB: {
      auto* message = static_cast<AppMessageEvent*>(event);
      const auto index = message->wparam();
      message->result = index >= 0 && index < kTabCount ? 1 : 0;
      if (message->result != 0) ShowPage(static_cast<int>(index));
      return true;
    }
    default: return QWidget::event(event);
  }
}

bool CChildView::OnCommand(int id) {
  switch (id) {
    case kIdListNew: OnListNew(); return true;
    case kIdListOpen: OnListOpen(); return true;
    case kIdListSave: OnListSave(); return true;
    case kIdListSaveAs: OnListSaveAs(); return true;
    case kIdOptions: OnOptions(); return true;
    case kIdHelp:
      ShowHelpTopic(HelpTopicOf(CurrentTab(), bates_page_->quick_labels_open()), this);
      return true;
    case kIdVisitWebsite: OpenInBrowser(QUrl(QString::fromLatin1(kWebsite)), this); return true;
    case kIdShowBates: ShowPage(kBatesTab); return true;
    case kIdShowDocuments: ShowPage(kDocumentsTab); return true;
    case kIdShowRun: ShowPage(kRunTab); return true;
    case kIdNextPage: ShowPage((CurrentTab() + 1) % kTabCount); return true;
    case kIdPreviousPage: ShowPage((CurrentTab() + kTabCount - 1) % kTabCount); return true;
    case kIdStampAndSave:
    case kIdStampAndPrint: run_page_->Run(id); return true;
    default: break;
  }
  if (id >= kIdFirstRecent && id <= kIdLastRecent) {
    OpenRecent(id);
    return true;
  }
  return OnEditCommand(id);
}

// The starting-number, distance or font-size box when it has the focus.
QWidget* CChildView::FocusedNumberBox() const {
  QWidget* focused = QApplication::focusWidget();
  if (focused == nullptr || !bates_page_->isAncestorOf(focused)) return nullptr;
  return std::ranges::find(kNumberBoxes, ControlId(focused)) != kNumberBoxes.end() ? focused
                                                                                   : nullptr;
}

bool CChildView::OnEditCommand(int id) {
  if (CurrentTab() == kDocumentsTab && list_page_->OnEditCommand(id)) return true;
  const std::optional<EditCommand> command = EditCommandOf(id);
  if (!command) return false;
  QWidget* box = FocusedNumberBox();
  switch (EditTargetOf(*command, CurrentTab() == kRunTab, box != nullptr)) {
    case EditTarget::kRunLog: {
      QWidget* log = run_page_->Control(CRunPage::kIdLog);
      log->setFocus(Qt::OtherFocusReason);
      RunEditCommand(log, *command);
      break;
    }
    case EditTarget::kNumberBox: RunEditCommand(box, *command); break;
    case EditTarget::kNone: break;
  }
  return true;
}

bool CChildView::IsCommandEnabled(int id) const {
  if (CurrentTab() == kDocumentsTab)
    if (const std::optional<bool> enabled = list_page_->EditCommandEnabled(id)) return *enabled;
  const std::optional<EditCommand> command = EditCommandOf(id);
  if (!command) return true;
  QWidget* box = FocusedNumberBox();
  const EditBoxes boxes{.on_run_page = CurrentTab() == kRunTab,
                        .log_has_selection = HasSelection(run_page_->Control(CRunPage::kIdLog)),
                        .number_box_focused = box != nullptr,
                        .number_box_has_selection = box != nullptr && HasSelection(box),
                        .number_box_can_undo = box != nullptr && CanUndo(box)};
  return EditCommandEnabled(*command, boxes);
}

void CChildView::RestoreState() {
  try {
    CVORegistry& registry = GetRegistry();
    const CommandLineTask::Waiting task = command_line_task_.Peek();
    list_commands_.RestoreState(registry, task == CommandLineTask::Waiting::kReplacesList);
    if (task != CommandLineTask::Waiting::kNone) RunCommandLineTask();
  } catch (const std::exception&) {
    // A damaged settings file leaves the pages as far as they got; the user keeps working.
  }
}

void CChildView::SaveState() {
  if (!state_restored_) return;
  // A task's choices last for the task only; the settings keep the user's own.
  task_choices_.Restore();
  try {
    list_commands_.SaveState(GetRegistry());
  } catch (const std::exception&) {
    // The application is ending; there is nobody left to tell.
  }
}

bool CChildView::PromptSave() { return list_commands_.PromptSave(); }

void CChildView::ClearDocumentList() { list_commands_.Clear(); }

void CChildView::OnListNew() { list_commands_.New(); }

void CChildView::OnListOpen() { list_commands_.Open(); }

void CChildView::OpenRecent(int id) { list_commands_.OpenRecent(recent_.PathOf(id)); }

bool CChildView::OpenList(const QString& path, bool ask_to_save, bool show_errors) {
  return list_commands_.OpenList(path, ask_to_save, show_errors);
}

bool CChildView::OnListSave() { return list_commands_.Save(); }

bool CChildView::OnListSaveAs() { return list_commands_.SaveAs(); }

QString CChildView::ChooseFile(FileDialog dialog) {
  if (file_dialog_) return file_dialog_(dialog);
  QFileDialog chooser(this);
  chooser.setNameFilter(QtFilter(LoadResourceString(61278)));
  chooser.setDefaultSuffix(LoadResourceString(61283).mid(1));
  if (dialog == FileDialog::kOpen) {
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
  } else {
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
  }
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
  return chooser.selectedFiles().front();
}

void CChildView::ShowEngineStartFailure(const QString& text) {
  ShowNotice(text);
  engine_start_failure_ = text;
}

void CChildView::TellCutShortRuns() {
  const std::vector<CutShortRun> runs = TakeCutShortRuns();
  if (runs.empty()) return;
  // The stored state comes first, so that the runs' logs follow the stored log.
  ShowPage(kRunTab);
  for (const CutShortRun& run : runs) run_page_->ShowCutShortRun(CutShortRunText(run));
  ShowNotice(LoadResourceString(kCutShortNotice));
}

void CChildView::ShowNotice(const QString& text) {
  if (!engine_start_failure_.isEmpty() && text.contains(engine_start_failure_)) return;
  auto* box =
      new QMessageBox(QMessageBox::Warning, LoadResourceString(128), text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void CChildView::ShowError(const QString& text) {
  QMessageBox::warning(this, LoadResourceString(128), text, QMessageBox::Ok);
}

void CChildView::AddRecent(const QString& path) { recent_.Add(path); }

void CChildView::LoadRecent() { recent_.Load(); }

void CChildView::SaveRecent() { recent_.Save(); }

// The options dialog unless another has been put in its place.
std::optional<OptionsValues> CChildView::AskOptions(const OptionsValues& now) {
  if (options_dialog_) return options_dialog_(now);
  BatesOptions dialog(this, now.advanced_renaming, now.label_layout);
  // The options are told of on the Bates Numbers page's help, whichever page is in front.
  SetHelpTopic(dialog, kHelpBates);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return OptionsValues{dialog.advanced(), dialog.label_layout()};
}

void CChildView::OnOptions() {
  RunOptionsCommand(
      GetRegistry(), [this](const OptionsValues& now) { return AskOptions(now); },
      [this](const OptionsValues& chosen) {
        advanced_renaming_ = chosen.advanced_renaming;
        ApplyAdvancedRenaming(advanced_renaming_ != 0);
      });
}

void CChildView::ApplyAdvancedRenaming(bool on) {
  rename_page_->SetAdvanced(on);
  bates_page_->SetNumberColoring(on);
}

void CChildView::RunCommandLineTask() {
  // A task's questions and counts run nested event loops; a task handed over meanwhile waits
  // in the queue for this one to end.
  if (task_running_) return;
  bool more = false;
  {
    const QScopedValueRollback running(task_running_, true);
    more = command_line_task_.Run(list_commands_.path());
  }
  // After what the task has posted (an undo's Run), so that a run it starts counts as busy.
  if (more)
    PostAppMessage(this, WM_RUN_COMMAND_LINE_TASK);
  else
    RunTaskAfterDialog();
}

void CChildView::RunTaskAfterDialog() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog == nullptr || dialog == task_waits_for_) return;
  if (command_line_task_.Peek() == CommandLineTask::Waiting::kNone) return;
  // The dialogs here live for one showing, in the frame of the code that opened them: once
  // one is gone, that code has done its work with the list, and a message posted then comes
  // after it.
  task_waits_for_ = dialog;
  connect(dialog, &QObject::destroyed, this,
          [this] { PostAppMessage(this, WM_RUN_COMMAND_LINE_TASK); });
}

void CChildView::PrepareStamp() {
  task_choices_.SelectRunAction(CRunPage::kIdStampAll);
  task_choices_.KeepDocumentNames();
  // The user's own starting number stays in the box (and so in the settings); the
  // instruction shows while the box is empty.
  bates_page_->ControlAs<QPlainTextEdit>(CBatesPage::kIdNumberText)
      ->setPlaceholderText(
          QStringLiteral("The last number in this box\nwill be the starting Bates number."));
  SetShown(bates_page_->Control(CBatesPage::kIdQuickLabels), false);
  SetShown(bates_page_->Control(CBatesPage::kIdNext), false);
  SetShown(bates_page_->Control(kIdStampAndSave), true);
  SetShown(bates_page_->Control(kIdStampAndPrint), true);
  SetShown(run_page_->Control(CRunPage::kIdLabels), false);
  SetShown(run_page_->Control(kIdLabelPapers), false);  // no label paper without label sheets
  PostCommand(this, kIdShowBates);
  window()->raise();
}

void CChildView::StartUndo() {
  task_choices_.SelectRunAction(CRunPage::kIdUndo);
  PostCommand(this, kIdShowRun);
  PostCommand(run_page_, kIdRun);
}

void CChildView::TellUnsavedSettings() {
  const QString text = list_commands_.TakeUnsavedSettings(GetRegistry());
  if (!text.isEmpty()) ShowError(text);
}

void CChildView::OnClose() {
  SaveRecent();
  QMetaObject::invokeMethod(run_page_, &CRunPage::OnClose, Qt::QueuedConnection);
}

}  // namespace numdesk
