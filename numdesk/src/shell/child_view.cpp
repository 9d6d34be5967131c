#include "shell/child_view.hpp"

#include <QAbstractButton>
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
#include "resources/resource_format.hpp"
#include "resources/string_table.hpp"
#include "settings/local_path.hpp"
#include "settings/registry.hpp"
#include "settings/state_file_messages.hpp"
#include "messages/app_messages.hpp"
#include "dialogs/help_topics.hpp"
#include "messages/window_messages.hpp"
#include "settings/wizard_state_files.hpp"
#include "ui/control_id.hpp"
#include "ui/edit_box.hpp"

namespace numdesk {
namespace {

constexpr int kIdTabControl = 1009;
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
      recent_(file_menu, kFileMenuRecentPosition, [this](int id) { OpenRecent(id); }) {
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
  state_files_ = std::make_unique<WizardStateFiles>(
      StateDocumentPages{*list_page_, *bates_page_, *run_page_, *rename_page_});
  tabs_->setFont(welcome_page_->font());

  tabs_->addTab(welcome_page_, LoadResourceString(61244));
  tabs_->addTab(bates_page_, LoadResourceString(61223));
  tabs_->addTab(list_page_, LoadResourceString(61222));
  tabs_->addTab(rename_page_, LoadResourceString(61292));
  tabs_->addTab(run_page_, LoadResourceString(61224));

  advanced_renaming_ = GetRegistry().GetDWORD(QStringLiteral("advanced_renaming"), 0);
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
    case WM_VIEW_FOCUS_PAGE:
      FocusCurrentPage();
      return true;
    case WM_VIEW_RESTORE_STATE:
      RestoreState();
      return true;
    case WM_VIEW_SAVE_STATE:
      SaveState();
      return true;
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
    default:
      return QWidget::event(event);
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
    case kIdStampAndPrint:
      run_page_->Run(id);
      return true;
    default:
      break;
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
  const bool on_run_page = CurrentTab() == kRunTab;
  QWidget* log = run_page_->Control(CRunPage::kIdLog);
  switch (id) {
    case ID_EDIT_COPY:
      if (on_run_page) {
        log->setFocus(Qt::OtherFocusReason);
        RunEditCommand(log, EditCommand::kCopy);
      } else if (QWidget* box = FocusedNumberBox()) {
        RunEditCommand(box, EditCommand::kCopy);
      }
      return true;
    case ID_EDIT_SELECT_ALL:
      if (on_run_page) {
        log->setFocus(Qt::OtherFocusReason);
        RunEditCommand(log, EditCommand::kSelectAll);
      } else if (QWidget* box = FocusedNumberBox()) {
        RunEditCommand(box, EditCommand::kSelectAll);
      }
      return true;
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO:
      if (QWidget* box = FocusedNumberBox()) {
        RunEditCommand(box, id == ID_EDIT_CUT     ? EditCommand::kCut
                            : id == ID_EDIT_PASTE ? EditCommand::kPaste
                                                 : EditCommand::kUndo);
      }
      return true;
    default:
      return false;
  }
}

bool CChildView::IsCommandEnabled(int id) const {
  if (CurrentTab() == kDocumentsTab)
    if (const std::optional<bool> enabled = list_page_->EditCommandEnabled(id)) return *enabled;
  const bool on_run_page = CurrentTab() == kRunTab;
  QWidget* box = FocusedNumberBox();
  switch (id) {
    case ID_EDIT_COPY:
      if (on_run_page) return HasSelection(run_page_->Control(CRunPage::kIdLog));
      return box != nullptr && HasSelection(box);
    case ID_EDIT_CUT: return box != nullptr && HasSelection(box);
    case ID_EDIT_PASTE: return box != nullptr;
    case ID_EDIT_SELECT_ALL: return on_run_page || box != nullptr;
    case ID_EDIT_UNDO: return box != nullptr && CanUndo(box);
    default: return true;
  }
}

void CChildView::RestoreState() {
  try {
    CVORegistry& registry = GetRegistry();
    const CommandLineTask::Waiting task = CommandLineTask(registry, *this).Peek();
    state_files_->Load(state_files_->SettingsFilePath(),
                       task == CommandLineTask::Waiting::kReplacesList, false);
    // The restored list stays listed without counts; the user learns why, once, without
    // stopping whatever made the wizard restore.
    const QString count_failure = list_page_->TakeCountFailure();
    if (!count_failure.isEmpty()) ShowNotice(count_failure);
    list_file_.Restore(registry.GetString(QStringLiteral("file")));
    if (!list_file_.path().isEmpty()) SetTitle();
    if (task != CommandLineTask::Waiting::kNone) RunCommandLineTask();
  } catch (const std::exception&) {
    // A damaged settings file leaves the pages as far as they got; the user keeps working.
  }
}

void CChildView::SaveState() {
  if (!state_restored_) return;
  // A task's choices last for the task only; the settings keep the user's own.
  RestoreUserChoices();
  try {
    state_files_->Write(state_files_->SettingsFilePath());
    GetRegistry().SetString(QStringLiteral("file"), list_file_.path());
  } catch (const std::exception&) {
    // The application is ending; there is nobody left to tell.
  }
}

bool CChildView::PromptSave() {
  return list_file_.PromptSave(*state_files_, list_page_->GetCount() == 0);
}

ListFileWindow::Answer CChildView::AskToSave(const QString& path) {
  const QString question =
      path.isEmpty() ? LoadResourceString(61276) : FormatResourceString(61277, {path});
  const auto answer =
      QMessageBox::question(this, LoadResourceString(128), question,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return Answer::kYes;
  return answer == QMessageBox::No ? Answer::kNo : Answer::kCancel;
}

void CChildView::ClearDocumentList() {
  list_page_->Clear();
  run_page_->ClearLog();
  list_file_.Clear();
  window()->setWindowTitle(LoadResourceString(61281));
}

void CChildView::OnListNew() {
  EnsureRestored();
  if (!PromptSave()) return;
  ClearDocumentList();
  ShowPage(kDocumentsTab);
}

void CChildView::OnListOpen() {
  EnsureRestored();
  if (!PromptSave()) return;
  const QString path = ChooseFile(FileDialog::kOpen);
  if (!path.isEmpty()) OpenList(path, false, true);
}

void CChildView::OpenRecent(int id) {
  EnsureRestored();
  const QString path = recent_.PathOf(id);
  if (!path.isEmpty() && path != list_file_.path()) OpenList(path, true, true);
}

bool CChildView::OpenList(const QString& path, bool ask_to_save, bool show_errors) {
  if (ask_to_save && !PromptSave()) return false;
  try {
    list_file_.Open(*state_files_, path);
    AddRecent(path);
    ShowPage(kDocumentsTab);
    SetTitle();
    // The list is open; its documents wait for engines that can count them.
    const QString count_failure = list_page_->TakeCountFailure();
    if (show_errors && !count_failure.isEmpty()) ShowError(count_failure);
    return true;
  } catch (const std::exception& error) {
    if (show_errors) ShowError(OpenErrorMessage(path, error));
    return false;
  }
}

bool CChildView::OnListSave() {
  EnsureRestored();
  return list_file_.Save(*state_files_);
}

bool CChildView::OnListSaveAs() {
  EnsureRestored();
  return list_file_.SaveAs(*state_files_);
}

// Restored first: the save question may come before any page was shown.
QString CChildView::ChooseSavePath() {
  EnsureRestored();
  return ChooseFile(FileDialog::kSaveAs);
}

void CChildView::ShowSaveError(const std::exception& error) { ShowError(SaveErrorMessage(error)); }

void CChildView::SavedAs(const QString& path) {
  AddRecent(path);
  SetTitle();
}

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

void CChildView::ShowNotice(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Warning, LoadResourceString(128), text,
                              QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void CChildView::ShowError(const QString& text) {
  QMessageBox::warning(this, LoadResourceString(128), text, QMessageBox::Ok);
}

void CChildView::SetTitle() {
  window()->setWindowTitle(FormatResourceString(61282, {FileNameOf(list_file_.path())}));
}

void CChildView::AddRecent(const QString& path) { recent_.Add(path); }

void CChildView::LoadRecent() { recent_.Load(); }

void CChildView::SaveRecent() { recent_.Save(); }

// The options dialog unless another has been put in its place.
std::optional<OptionsValues> CChildView::AskOptions(const OptionsValues& now) {
  if (options_dialog_) return options_dialog_(now);
  BatesOptions dialog(this, now.advanced_renaming, now.label_layout);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return OptionsValues{dialog.advanced(), dialog.label_layout()};
}

void CChildView::OnOptions() {
  CVORegistry& registry = GetRegistry();
  const OptionsValues now{registry.GetDWORD(QStringLiteral("advanced_renaming"), 0),
                          registry.GetDWORD(QStringLiteral("label_layout"), 0)};
  const std::optional<OptionsValues> chosen = AskOptions(now);
  if (!chosen) return;
  advanced_renaming_ = chosen->advanced_renaming;
  ApplyAdvancedRenaming(advanced_renaming_ != 0);
  registry.SetDWORD(QStringLiteral("advanced_renaming"), chosen->advanced_renaming);
  registry.SetDWORD(QStringLiteral("label_layout"), chosen->label_layout);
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
    more = CommandLineTask(GetRegistry(), *this).Run(list_file_.path());
  }
  // After what the task has posted (an undo's Run), so that a run it starts counts as busy.
  if (more) PostAppMessage(this, WM_RUN_COMMAND_LINE_TASK);
}

bool CChildView::RunIsBusy() { return run_page_->IsBusy(); }

void CChildView::OpenListFile(const QString& path) { OpenList(path, true, true); }

bool CChildView::MayReplaceList() { return PromptSave(); }

void CChildView::ReplaceListWith(const QString& document,
                                 std::optional<std::int32_t> page_count, bool count) {
  ClearDocumentList();
  if (page_count) {
    list_page_->InsertDocument(document, *page_count);
    return;
  }
  // No count came with it: the engines count it, and where they cannot, the document is
  // listed without one, for the run to report.
  if (count) {
    try {
      if (list_page_->AddDocuments({document}, 0, this, false, false) > 0) return;
    } catch (const std::exception& error) {
      ShowError(QString::fromLocal8Bit(error.what()));
    }
  }
  list_page_->InsertUncounted(document);
}

void CChildView::PrepareStamp() {
  KeepUserChoices();
  run_page_->SelectAction(CRunPage::kIdStampAll);
  rename_page_->ChooseKeepDocumentNames();
  task_choices_->task_action = CRunPage::kIdStampAll;
  task_choices_->task_renaming = rename_page_->DocumentChoice();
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
  KeepUserChoices();
  run_page_->SelectAction(CRunPage::kIdUndo);
  task_choices_->task_action = CRunPage::kIdUndo;
  PostCommand(this, kIdShowRun);
  PostCommand(run_page_, kIdRun);
}

// The Run page's checked action; 0 when none is.
int CChildView::CheckedRunAction() const {
  // "Stamp First Pages" (1088) is the fourth of the page's actions.
  for (const int id : {CRunPage::kIdLabels, CRunPage::kIdStampAll, CRunPage::kIdUndo, 1088})
    if (auto* button = qobject_cast<QAbstractButton*>(run_page_->Control(id));
        button != nullptr && button->isChecked())
      return id;
  return 0;
}

void CChildView::KeepUserChoices() {
  if (task_choices_) return;
  const int action = CheckedRunAction();
  const std::int32_t renaming = rename_page_->DocumentChoice();
  task_choices_ = TaskChoices{action, action, renaming, renaming};
}

void CChildView::RestoreUserChoices() {
  if (!task_choices_) return;
  // What the user changed since stays as the user left it.
  if (task_choices_->user_action != 0 && CheckedRunAction() == task_choices_->task_action)
    run_page_->SelectAction(task_choices_->user_action);
  if (rename_page_->DocumentChoice() == task_choices_->task_renaming)
    rename_page_->SelectDocumentChoice(task_choices_->user_renaming);
  task_choices_.reset();
}

void CChildView::OnClose() {
  SaveRecent();
  QMetaObject::invokeMethod(run_page_, &CRunPage::OnClose, Qt::QueuedConnection);
}

}  // namespace numdesk
