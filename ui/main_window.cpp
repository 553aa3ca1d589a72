// main_window.cpp: the window class, the main window, its seventeen controls and its two looks.
#include <windows.h>

#include <commctrl.h>

#include <shellapi.h>

#include "settings/win32/registry_store.h"
#include "settings/win32/window_place.h"
#include "ui/busy_focus.h"
#include "ui/main_window.h"

const char kMainClassName[] = "Zolvane";
HINSTANCE app_instance = nullptr;
HWND main_window = nullptr;

namespace {

HWND controls[kLastControlId - kFirstControlId + 1];

// A row of the layout table: x and width in horizontal dialog units, y and height in vertical ones.
struct ControlRow {
  int id;
  const char* window_class;
  const char* text;
  DWORD style;  // besides WS_CHILD | WS_VISIBLE
  int x, y, width, height;
};

// Every control but the status bar and the separator, which are made apart, in creation order.
const ControlRow kControlRows[] = {
    {kBaseUrlLabelId, "STATIC", "Base URL:", 0, 6, 6, 62, 14},
    {kFilterLabelId, "STATIC", "Filter:", 0, 6, 24, 62, 14},
    {kWebRootLabelId, "STATIC", "Web root directory:", 0, 6, 44, 62, 14},
    {kStartingDirLabelId, "STATIC", "Starting directory:", 0, 6, 64, 62, 14},
    {kStatusLineId, "STATIC", "", 0, 6, 120, 180, 12},
    {kBrowseWebRootId, "BUTTON", "Browse...", WS_TABSTOP | BS_PUSHBUTTON, 198, 44, 50, 14},
    {kBrowseStartingDirId, "BUTTON", "Browse...", WS_TABSTOP | BS_PUSHBUTTON, 198, 64, 50, 14},
    {kStartButtonId, "BUTTON", "&Start!", WS_TABSTOP | BS_PUSHBUTTON, 192, 102, 56, 14},
    {kStopButtonId, "BUTTON", "Sto&p", WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 192, 120, 56, 14},
    {kBaseUrlComboId, "COMBOBOX", "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 70, 6, 178, 60},
    {kFilterComboId, "COMBOBOX", "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, 70, 24, 178, 60},
    {kWebRootComboId, "COMBOBOX", "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 70, 44, 122, 60},
    {kStartingDirComboId, "COMBOBOX", "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 70, 64, 122, 60},
    {kIncludeSubdirsId, "BUTTON", "Include subdirectories", WS_TABSTOP | BS_AUTOCHECKBOX, 70, 82, 96, 10},
    {kProgressBarId, PROGRESS_CLASSA, "", 0, 6, 104, 181, 11},
};

void StartupError(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

HICON LoadIconResource(const char* name) {
  return static_cast<HICON>(LoadImageA(app_instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

// Sets a menu item's state by command; false when the menu refuses it.
bool SetCommandState(HMENU menu, int command, UINT state) {
  MENUITEMINFOA item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE;
  item.fState = state;
  return SetMenuItemInfoA(menu, command, FALSE, &item) != 0;
}

// Grays or ungrays a check-mark item without touching its check mark.
void SetCommandGrayed(HMENU menu, int command, bool grayed) {
  MENUITEMINFOA item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE;
  if (!GetMenuItemInfoA(menu, command, FALSE, &item)) return;
  if (grayed)
    item.fState |= MFS_GRAYED;
  else
    item.fState &= ~static_cast<UINT>(MFS_GRAYED);
  SetMenuItemInfoA(menu, command, FALSE, &item);
}

}  // namespace

HWND ControlHandle(int id) {
  if (id < kFirstControlId || id > kLastControlId) return nullptr;
  return controls[id - kFirstControlId];
}

int CreateMainWindow(int show_command) {
  // The common controls the window uses: the status bar and the progress bar.
  INITCOMMONCONTROLSEX common = {sizeof common, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  if (!InitCommonControlsEx(&common)) return 1;

  // The class, with the icons and the menu of the resources.
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = 0;
  window_class.lpfnWndProc = MainWndProc;
  window_class.hInstance = app_instance;
  window_class.hIcon = LoadIconResource("BigIcon");
  window_class.hIconSm = LoadIconResource("SmallIcon");
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszMenuName = "MainMenu";
  window_class.lpszClassName = kMainClassName;
  if (!RegisterClassExA(&window_class)) return 1;

  // The window, where it was last closed when that place is on a monitor now, else where the system
  // puts it; its size is always its own. WM_CREATE builds the controls and may destroy it again.
  const int width = WindowWidthFromDlu(254);
  const int height = WindowHeightFromDlu(164);
  POINT place = {CW_USEDEFAULT, 0};
  if (!StoredWindowPlace(width, height, &place)) place = POINT{CW_USEDEFAULT, 0};
  HWND window = CreateWindowExA(WS_EX_CONTROLPARENT, kMainClassName, "The Zolvane",
                                WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, place.x, place.y, width, height,
                                nullptr, nullptr, app_instance, nullptr);
  if (!window) return 1;
  main_window = window;
  // Folders dropped on the directory fields are taken (WM_DROPFILES).
  DragAcceptFiles(window, TRUE);

  // Inputs, check marks and the check box from the settings; without them the window is not shown.
  if (InitWindowFromSettings(window) != 0) {
    DestroyWindow(window);
    return 1;
  }

  // Only a window that is shown and painted counts as started.
  ShowWindow(window, show_command);
  return UpdateWindow(window) ? 0 : 1;
}

int CreateChildControls(HWND window) {
  // The worker and the handlers reach the window through this handle, also during WM_CREATE.
  main_window = window;
  for (HWND& control : controls) control = nullptr;

  // The status bar places itself; a failure costs only the menu help.
  controls[kStatusBarId - kFirstControlId] =
      CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "", window, kStatusBarId);
  if (!ControlHandle(kStatusBarId)) StartupError("Cannot create the status bar!", "Error");

  // The separator line: x, y and height in pixels.
  controls[kSeparatorId - kFirstControlId] = CreateWindowExA(
      0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_SUNKEN, 1, 0, DluToPixelsX(254), 2, window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSeparatorId)), app_instance, nullptr);
  if (!ControlHandle(kSeparatorId)) StartupError("Cannot create a simple static control!", "Error");

  // The font of the texts.
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);

  // The other controls, in table order.
  for (const ControlRow& row : kControlRows) {
    controls[row.id - kFirstControlId] = CreateWindowExA(
        0, row.window_class, row.text, WS_CHILD | WS_VISIBLE | row.style, DluToPixelsX(row.x),
        DluToPixelsY(row.y), DluToPixelsX(row.width), DluToPixelsY(row.height), window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), app_instance, nullptr);
  }

  // Without any one of them the window is useless.
  for (const ControlRow& row : kControlRows) {
    if (!ControlHandle(row.id)) {
      StartupError(
          "Cannot create all of the required controls, probably out of memory. The error is fatal, "
          "thus cannot start The Zolvane.",
          "Initialization Error");
      return 1;
    }
  }

  // The font for the labels, buttons, boxes and the status line; the progress bar keeps its own.
  for (const ControlRow& row : kControlRows) {
    if (row.id == kProgressBarId) continue;
    SendMessageA(ControlHandle(row.id), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return 0;
}

void SetIdleState(int idle) {
  HWND focus_before = GetFocus();
  // Labels, Browse, Start, the input boxes and the check box.
  static const int kIdleControls[] = {kBaseUrlLabelId,  kFilterLabelId,       kWebRootLabelId,
                                      kStartingDirLabelId, kBrowseWebRootId,  kBrowseStartingDirId,
                                      kStartButtonId,   kBaseUrlComboId,      kFilterComboId,
                                      kWebRootComboId,  kStartingDirComboId,  kIncludeSubdirsId};
  for (int id : kIdleControls) EnableWindow(ControlHandle(id), idle ? TRUE : FALSE);

  // Stop is enabled exactly while a job runs.
  EnableWindow(ControlHandle(kStopButtonId), idle ? FALSE : TRUE);
  KeepFocusForBusyLook({main_window, ControlHandle(kStopButtonId), ControlHandle(kStartButtonId)}, focus_before, idle);

  // The menu.
  HMENU menu = GetMenu(main_window);
  SetCommandState(menu, kCmdStartProcessing, idle ? 0 : MFS_GRAYED);
  SetCommandState(menu, kCmdAdvancedPreferences, idle ? 0 : MFS_GRAYED);
  SetCommandState(menu, kCmdLinkTypes, idle ? 0 : MFS_GRAYED);
  SetCommandState(menu, kCmdRestoreBackups, idle ? 0 : MFS_GRAYED);
  SetCommandState(menu, kCmdPreview, idle ? 0 : MFS_GRAYED);
  SetCommandState(menu, kCmdStopProcessing, idle ? MFS_GRAYED : 0);
  SetCommandGrayed(menu, kCmdBeepAfterLongWork, !idle);
  SetCommandGrayed(menu, kCmdMakeBackups, !idle);
}
