#pragma once
// The numbers of the shell's own window messages and of the commands that the menu, the
// accelerators and the pages send. Messages and commands are separate number spaces.
namespace numdesk {

// Messages to the wizard view and the main frame.
inline constexpr int WM_VIEW_FOCUS_PAGE = 32781;
inline constexpr int WM_VIEW_RESTORE_STATE = 32782;
inline constexpr int WM_VIEW_SAVE_STATE = 32783;
inline constexpr int WM_FRAME_CLOSE = 32784;
inline constexpr int WM_RUN_COMMAND_LINE_TASK = 32785;
inline constexpr int WM_VIEW_SELECT_TAB = 32786;
// To the Rename page: rebuild its choices from the starting number.
inline constexpr int WM_RENAME_REFRESH = 32788;
// To a page: give the focus to the control whose id is wparam.
inline constexpr int WM_PAGE_FOCUS_CONTROL = 32789;

// Commands.
inline constexpr int kIdShowDocuments = 32772;
inline constexpr int kIdShowBates = 32774;
inline constexpr int kIdShowRun = 32775;
inline constexpr int kIdListSave = 32776;
inline constexpr int kIdListOpen = 32777;
inline constexpr int kIdNextPage = 32778;
inline constexpr int kIdPreviousPage = 32779;
inline constexpr int kIdListNew = 32781;
inline constexpr int kIdListSaveAs = 32782;
inline constexpr int kIdFirstRecent = 32783;
inline constexpr int kIdLastRecent = 32786;
inline constexpr int kIdVisitWebsite = 32788;
inline constexpr int kIdOptions = 32802;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_SELECT_ALL = 57642;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int kIdAppExit = 57665;
inline constexpr int kIdHelp = 57670;
// The Bates page's buttons for a command-line stamp, and the Run page's Run.
inline constexpr int kIdStampAndSave = 1079;
inline constexpr int kIdStampAndPrint = 1080;
inline constexpr int kIdRun = 1024;

}  // namespace numdesk
