// advanced_preferences.cpp: dialog 400, the error-handling mode, logging, the link report and parallel
// runs, and View and Clear log.
#include <cstdio>
#include <string>

#include "job/activity_log.h"
#include "settings/settings_store.h"
#include "settings/win32/dialogs.h"

namespace {

constexpr int kModeCount = 3;  // ask, skip the file, stop processing

bool IsChecked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND dialog, int id, int32_t on) {
  SendMessageA(GetDlgItem(dialog, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ShowLogSize(HWND dialog) {
  char text[64];
  snprintf(text, sizeof text, "Current log size: %ldK", LogSizeK());
  SetWindowTextA(GetDlgItem(dialog, kLogSizeId), text);
}

INT_PTR OnInitDialog(HWND dialog) {
  // The mode's radio button. A mode edited by hand outside 0-2 checks none (OK then keeps it);
  // 402 + mode would otherwise name a push button, and the focus would sit on Clear log.
  int mode = settings_store.corrupt_files_action;
  bool known_mode = mode >= 0 && mode < kModeCount;
  HWND radio = GetDlgItem(dialog, kPromptRadioId + (known_mode ? mode : 0));
  if (known_mode) SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
  SetChecked(dialog, kLoggingBoxId, settings_store.logging);
  SetChecked(dialog, kLinkReportBoxId, settings_store.link_report);
  SetChecked(dialog, kParallelBoxId, settings_store.parallel_processing);
  // The focus stays on the radio button: the procedure answers FALSE.
  SetFocus(radio);
  // The log's size.
  ShowLogSize(dialog);
  return FALSE;
}

void OnOk(HWND dialog) {
  if (IsChecked(dialog, kPromptRadioId)) {
    settings_store.corrupt_files_action = 0;
  } else if (IsChecked(dialog, kSkipRadioId)) {
    settings_store.corrupt_files_action = 1;
  } else if (IsChecked(dialog, kStopRadioId)) {
    settings_store.corrupt_files_action = 2;
  }
  settings_store.logging = IsChecked(dialog, kLoggingBoxId) ? 1 : 0;
  settings_store.link_report = IsChecked(dialog, kLinkReportBoxId) ? 1 : 0;
  settings_store.parallel_processing = IsChecked(dialog, kParallelBoxId) ? 1 : 0;
  EndDialog(dialog, 0);
}

void OnViewLog(HWND dialog) {
  if (LogExists()) ViewLog(dialog);
}

// Without a report the button says so, rather than doing nothing at all.
void OnViewReport(HWND dialog) {
  const std::string report = WindowReportPath();
  if (GetFileAttributesA(report.c_str()) != INVALID_FILE_ATTRIBUTES) {
    ViewTextFile(dialog, report);
    return;
  }
  const std::string text = "There is no link report yet. Check \"Write a link report\" and run a conversion or a "
                           "preview; the report is then written to " + report + ".";
  MessageBoxA(dialog, text.c_str(), "No link report", MB_OK | MB_ICONINFORMATION);
}

// A log that is still there after the attempt is reported as such, with the reason, and the
// size shows what remains; only a log that is gone is reported as cleared.
void OnClearLog(HWND dialog) {
  int error = DeleteLog();
  if (error != 0) {
    std::string text = "The log file \"" + log_path + "\" could not be deleted: " + ErrorText(error) +
                       ". Close the program that holds it open and try again.";
    MessageBoxA(dialog, text.c_str(), "Cannot clear the log file", MB_OK | MB_ICONERROR);
    ShowLogSize(dialog);
    return;
  }
  MessageBoxA(dialog, "Cleared the log file!", "Cleared", MB_OK | MB_ICONERROR);
  SetWindowTextA(GetDlgItem(dialog, kLogSizeId), "Current log size: 0K");
}

INT_PTR OnCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK: OnOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case kViewLogId: OnViewLog(dialog); return FALSE;
    case kClearLogId: OnClearLog(dialog); return FALSE;
    case kViewReportId: OnViewReport(dialog); return FALSE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK AdvancedPreferencesDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wparam));
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowDialogHelp(message, wparam, lparam);
      return FALSE;
    default: return FALSE;
  }
}
