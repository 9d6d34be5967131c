/*
 * Builds the main window around a CChildView. Menus and keyboard shortcuts become command ids, and
 * OnCommand offers each id to the view first. Custom events bring command-line tasks, page focus
 * and the final close. Closing runs in two rounds: the first is handed to the view, and the
 * second, after the view sends WM_FRAME_CLOSE, really closes. Place and size are read from and
 * written to the registry values frame_x, frame_y, frame_cx and frame_cy.
 */
#include "shell/main_frame.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

#include "ui/logo.hpp"
#include "resources/string_table.hpp"
#include "settings/registry.hpp"
#include "messages/app_messages.hpp"
#include "shell/child_view.hpp"
#include "shell/dialog_close_focus.hpp"
#include "shell/dialog_help_key.hpp"
#include "messages/window_messages.hpp"
#include "ui/control_id.hpp"
#include "ui/dialog_units.hpp"

namespace numdesk {
namespace {

constexpr int kIdView = 0xE900;
// The smallest size the user can drag the window to, in dialog units, unless the pages need
// more.
constexpr QSize kMinimumSize(223, 230);
// The size the window opens with before a place has been saved, in dialog units.
constexpr QSize kCreationSize(318, 262);

}  // namespace

CMainFrame::CMainFrame(const VersionInfo& version, std::function<void()> stop_listener)
    : stop_listener_(std::move(stop_listener)) {
  setWindowIcon(LogoIcon());
  const DialogUnits units(font());
  setMinimumSize(units.ToPixels(kMinimumSize));
  // The creation size is set before RestorePlacement, so it is the fallback for values not saved
  // yet.
  resize(units.ToPixels(kCreationSize));
  RestorePlacement();

  CreateMenus();
  view_ = new CChildView(version, file_menu_, this);
  SetControlId(view_, kIdView);
  setCentralWidget(view_);
  // The view's size hint can exceed the dialog-unit minimum; the larger of each dimension is kept.
  setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
  setWindowTitle(LoadResourceString(128));
  // Both helpers are children of the window and are deleted with it.
  new DialogCloseFocus(this);
  // F1 in a dialog with no named topic runs the same Help command as the menu.
  new DialogHelpKey(this, [this] { OnCommand(kIdHelp); });
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text) {
  auto* action = menu->addAction(text);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  // Each id keeps its last action, which UpdateCommandStates enables or disables.
  actions_[id] = action;
  return action;
}

// Accelerators that work wherever the focus is in the window, menu item or not.
void CMainFrame::AddShortcut(const QKeySequence& keys, int id) {
  auto* shortcut = new QShortcut(keys, this);
  connect(shortcut, &QShortcut::activated, this, [this, id] {
    // Enablement is checked on each press, since action states are refreshed only as the Edit menu
    // opens.
    if (view_->IsCommandEnabled(id)) OnCommand(id);
  });
}

void CMainFrame::CreateMenus() {
  file_menu_ = menuBar()->addMenu(QStringLiteral("&File"));
  AddCommand(file_menu_, kIdListNew, QStringLiteral("&New Document List"));
  AddCommand(file_menu_, kIdListOpen, QStringLiteral("&Open Document List"));
  AddCommand(file_menu_, kIdListSave, QStringLiteral("&Save Document List"));
  AddCommand(file_menu_, kIdListSaveAs, QStringLiteral("Save Document List &As"));
  file_menu_->addSeparator();
  AddCommand(file_menu_, kIdAppExit, QStringLiteral("E&xit"));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  // Text after the tab is only shown beside the item; the keys themselves are bound by the
  // AddShortcut calls below.
  AddCommand(edit, ID_EDIT_UNDO, QStringLiteral("&Undo\tCtrl+Z"));
  edit->addSeparator();
  AddCommand(edit, ID_EDIT_CUT, QStringLiteral("Cu&t\tCtrl+X"));
  AddCommand(edit, ID_EDIT_COPY, QStringLiteral("&Copy\tCtrl+C"));
  AddCommand(edit, ID_EDIT_PASTE, QStringLiteral("&Paste\tCtrl+V"));
  edit->addSeparator();
  AddCommand(edit, ID_EDIT_SELECT_ALL, QStringLiteral("Select &All\tCtrl+A"));
  edit->addSeparator();
  AddCommand(edit, kIdOptions, QStringLiteral("&Options"));
  connect(edit, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  AddCommand(help, kIdHelp, QStringLiteral("&Help\tF1"));
  AddCommand(help, kIdVisitWebsite, QStringLiteral("&Visit our website..."));

  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), kIdNextPage);
  // Ctrl+Shift+Tab is bound both ways, because with Shift held the key may arrive as Backtab.
  AddShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), kIdPreviousPage);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), kIdPreviousPage);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO);
  AddShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT);
  AddShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE);
  AddShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), ID_EDIT_SELECT_ALL);
  AddShortcut(QKeySequence(Qt::Key_F1), kIdHelp);
}

QAction* CMainFrame::Action(int id) const {
  const auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

void CMainFrame::UpdateCommandStates() {
  for (auto& [id, action] : actions_) action->setEnabled(view_->IsCommandEnabled(id));
}

void CMainFrame::OnCommand(int id) {
  // The view handles most ids; Exit falls through to close(), which still goes through closeEvent.
  if (view_->OnCommand(id)) return;
  if (id == kIdAppExit) close();
}

bool CMainFrame::event(QEvent* event) {
  const int type = static_cast<int>(event->type());
  if (event->type() == kCommandEventType) {
    OnCommand(static_cast<CommandEvent*>(event)->id());
    return true;
  }
  if (type == WM_RUN_COMMAND_LINE_TASK) {
    // The task is posted on rather than run here, so the view handles it on a later turn of the
    // event loop.
    PostAppMessage(view_, WM_RUN_COMMAND_LINE_TASK);
    return true;
  }
  if (type == WM_FRAME_CLOSE) {
    CloseNow();
    return true;
  }
  // Activation also posts a page focus request and is still passed on to the base class.
  if (event->type() == QEvent::WindowActivate) PostAppMessage(view_, WM_VIEW_FOCUS_PAGE);
  return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  // The view and the Run page close first; the Run page then asks the frame to close.
  event->ignore();
  QMetaObject::invokeMethod(view_, &CChildView::OnClose, Qt::QueuedConnection);
}

void CMainFrame::CloseNow() {
  // The listener thread posts to this window, so it is stopped before the placement is saved and
  // the window closes.
  if (stop_listener_) stop_listener_();
  SavePlacement();
  view_->TellUnsavedSettings();
  closing_ = true;
  close();
}

// A saved place counts only when it lies wholly on the desktop.
void CMainFrame::RestorePlacement() {
  CVORegistry& registry = GetRegistry();
  const QRect created(pos(), size());
  const QRect saved(registry.GetDWORD(QStringLiteral("frame_x"), created.x()),
                    registry.GetDWORD(QStringLiteral("frame_y"), created.y()),
                    registry.GetDWORD(QStringLiteral("frame_cx"), created.width()),
                    registry.GetDWORD(QStringLiteral("frame_cy"), created.height()));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect desktop = screen != nullptr ? screen->virtualGeometry() : QRect();
  // With a desktop at 0,0 of 1920x1080, a saved 100,50 of 800x600 fits and is used. A saved x or y
  // of 0 or less keeps the created geometry, and so does having no primary screen, which leaves an
  // empty desktop.
  if (saved.x() > 0 && saved.y() > 0 && saved.x() >= desktop.left() && saved.y() >= desktop.top() &&
      saved.x() + saved.width() <= desktop.x() + desktop.width() &&
      saved.y() + saved.height() <= desktop.y() + desktop.height()) {
    move(saved.topLeft());
    resize(saved.size());
  }
}

void CMainFrame::SavePlacement() {
  CVORegistry& registry = GetRegistry();
  registry.SetDWORD(QStringLiteral("frame_x"), pos().x());
  registry.SetDWORD(QStringLiteral("frame_y"), pos().y());
  registry.SetDWORD(QStringLiteral("frame_cx"), width());
  registry.SetDWORD(QStringLiteral("frame_cy"), height());
}

}  // namespace numdesk
