// about_box.cpp: dialog 200, the program's name, version and purpose, and where its log is kept.
#include <string>

#include "job/activity_log.h"
#include "settings/win32/dialogs.h"

namespace {

INT_PTR OnInitDialog(HWND dialog) {
  std::string home = "Log file: " + (log_path.empty() ? std::string("(not known)") : log_path);
  SetWindowTextA(GetDlgItem(dialog, kAboutLogHomeId), home.c_str());
  SetFocus(GetDlgItem(dialog, kAboutOkId));
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK AboutDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_COMMAND:
      // The OK button is id 2, so Esc and the caption's close button close the box as it does.
      if (LOWORD(wparam) == kAboutOkId) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}
