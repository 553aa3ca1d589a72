// keyboard.cpp: dialog-like keys for an ordinary window: Tab, Enter in the fields, and accelerators
// delivered to the focused control passed on to the main window.
#include "ui/main_window.h"

namespace {

WNDPROC saved_edit_proc = nullptr;
WNDPROC saved_button_proc = nullptr;

LPARAM ShiftDirection() { return GetKeyState(VK_SHIFT) < 0 ? -1 : 0; }

// Replaces a window procedure; the replaced one is returned.
WNDPROC Subclass(HWND window, WNDPROC procedure) {
  return reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

}  // namespace

void SubclassInputControls() {
  // The edit fields of the four boxes share one class, so the first one's procedure serves all.
  static const int kCombos[] = {kBaseUrlComboId, kFilterComboId, kWebRootComboId, kStartingDirComboId};
  bool first = true;
  for (int id : kCombos) {
    HWND edit = FindWindowExA(ControlHandle(id), nullptr, "EDIT", nullptr);
    WNDPROC replaced = Subclass(edit, EditFieldSubclassProc);
    if (first) saved_edit_proc = replaced;
    first = false;
  }
  // The same for the check box and the four buttons.
  static const int kButtons[] = {kIncludeSubdirsId, kBrowseWebRootId, kBrowseStartingDirId,
                                 kStopButtonId, kStartButtonId};
  first = true;
  for (int id : kButtons) {
    WNDPROC replaced = Subclass(ControlHandle(id), ButtonSubclassProc);
    if (first) saved_button_proc = replaced;
    first = false;
  }
}

LRESULT CALLBACK EditFieldSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == VK_TAB || wparam == VK_RETURN) {
        SendMessageA(main_window, WM_MOVE_FOCUS, 0, ShiftDirection());
        return 0;
      }
      break;
    case WM_CHAR:
      if (wparam == '\t' || wparam == '\r') return 0;
      break;
    case WM_COMMAND:
      PostMessageA(main_window, WM_COMMAND, wparam, lparam);
      return 0;
  }
  return CallWindowProcA(saved_edit_proc, window, message, wparam, lparam);
}

LRESULT CALLBACK ButtonSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == VK_TAB) {
        SendMessageA(main_window, WM_MOVE_FOCUS, 0, ShiftDirection());
        return 0;
      }
      break;
    case WM_CHAR:
      if (wparam == '\t') return 0;
      break;
    case WM_COMMAND:
      PostMessageA(main_window, WM_COMMAND, wparam, lparam);
      return 0;
  }
  return CallWindowProcA(saved_button_proc, window, message, wparam, lparam);
}

void MoveFocus(LPARAM backward) {
  HWND from = GetFocus();
  HWND next = GetNextDlgTabItem(main_window, from, backward != 0 ? TRUE : FALSE);
  if (next) SetFocus(next);
}
