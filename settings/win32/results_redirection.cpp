// results_redirection.cpp: dialog 500, replacing the originals or writing the results to the
// redirection directory, which is entry 0 of its history.
#include <string>
#include <utility>
#include <vector>

#include "job/job_state.h"
#include "settings/dialogs.h"
#include "settings/folder_chooser.h"
#include "settings/history_list.h"
#include "settings/settings_store.h"

namespace {

constexpr int kDirBufferSize = 260;  // the edit text and its terminator

bool IsChecked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void EnableDirectoryControls(HWND dialog, BOOL enable) {
  EnableWindow(GetDlgItem(dialog, kRedirDirComboId), enable);
  EnableWindow(GetDlgItem(dialog, kMoveToLabelId), enable);
  EnableWindow(GetDlgItem(dialog, kBrowseRedirDirId), enable);
}

void Refuse(HWND dialog, const char* text, const char* caption) {
  MessageBoxA(dialog, text, caption, MB_OK | MB_ICONERROR);
}

// Whether the process can enter the directory; the current directory is the same afterwards.
bool DirectoryExists(const char* directory) {
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  std::vector<char> saved(needed + 1);
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(saved.size()), saved.data());
  // During a run the current directory belongs to the worker, which names its pages relative to
  // it: it must not move even for a moment. A current directory that cannot be remembered must not
  // be left either. The file system is asked instead.
  if (job_running || length == 0 || length >= saved.size()) {
    DWORD attributes = GetFileAttributesA(directory);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool exists = SetCurrentDirectoryA(directory) != 0;
  SetCurrentDirectoryA(saved.data());
  return exists;
}

INT_PTR OnInitDialog(HWND dialog) {
  // A value edited by hand beyond 1 is redirection all the same, as the job reads it.
  bool redirect = settings_store.results_redirection != 0;
  // 1. The directory's controls follow the mode.
  EnableDirectoryControls(dialog, redirect);
  // 2. The mode's radio button, checked and focused.
  HWND radio = GetDlgItem(dialog, redirect ? kMoveRadioId : kReplaceRadioId);
  SetFocus(radio);
  SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
  // 3. The history, entry 0 selected into the edit field. Only this thread writes the history.
  FillComboFromHistory(GetDlgItem(dialog, kRedirDirComboId), settings_store.redir_dir_history);
  // 4. The focus of step 2 stays.
  return FALSE;
}

void OnOk(HWND dialog) {
  // 1. With redirection chosen, the typed directory must exist, and becomes the top entry.
  if (IsChecked(dialog, kMoveRadioId)) {
    HWND combo = GetDlgItem(dialog, kRedirDirComboId);
    char text[kDirBufferSize] = "";
    GetWindowTextA(combo, text, sizeof text);
    if (text[0] == '\0' || text[0] == ' ') {
      Refuse(dialog, "You must have at least one character typed for the redirection directory.",
             "Redirection Directory");
      return;
    }
    // A longer text (from the list or a hand-edited history) would be cut short into another path.
    if (GetWindowTextLengthA(combo) >= kDirBufferSize) {
      Refuse(dialog, "The redirection directory is too long. Please choose a shorter path.",
             "Redirection directory too long");
      return;
    }
    if (!DirectoryExists(text)) {
      Refuse(dialog, "The redirection directory does not exist. Please specify an existing directory.",
             "Invalid redirection directory");
      return;
    }
    // Kept as a full path: the walk changes the current directory, so a relative name would be
    // resolved against each page's directory.
    char full[kDirBufferSize];
    DWORD full_length = GetFullPathNameA(text, sizeof full, full, nullptr);
    if (full_length == 0 || full_length >= sizeof full) {
      Refuse(dialog, "The redirection directory is too long. Please choose a shorter path.",
             "Redirection directory too long");
      return;
    }
    MoveToTop(combo, full);
    // The new list is built apart; a running job sees the old one or the new one, never a part.
    HistoryList updated;
    if (ReadComboIntoHistory(combo, updated) != 0) {
      Refuse(dialog,
             "Out of memory while taking over the list of redirection directories. Please close one or "
             "more applications and try again.",
             "Out of memory");
      return;
    }
    ReplaceRedirectionHistory(std::move(updated));
  }
  // 2. The mode.
  {
    std::lock_guard<std::mutex> hold(redir_dir_guard);
    settings_store.results_redirection = IsChecked(dialog, kReplaceRadioId) ? 0 : 1;
  }
  // 3. Done.
  EndDialog(dialog, 0);
}

INT_PTR OnCommand(HWND dialog, int id) {
  switch (id) {
    case kReplaceRadioId: EnableDirectoryControls(dialog, FALSE); return FALSE;
    case kMoveRadioId: EnableDirectoryControls(dialog, TRUE); return FALSE;
    case kBrowseRedirDirId: BrowseForRedirectionDir(dialog); return FALSE;
    case IDOK: OnOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void BrowseForRedirectionDir(HWND dialog) {
  // 1. The edit text, as the folder the browser opens at.
  HWND combo = GetDlgItem(dialog, kRedirDirComboId);
  char text[kDirBufferSize] = "";
  GetWindowTextA(combo, text, sizeof text);
  // 2. The browser.
  const char* folder = ChooseFolder(dialog, text, "Select the redirection directory");
  if (!folder) return;
  // 3. Into the combo box only; the history follows on OK.
  SetWindowTextA(combo, folder);
  MoveToTop(combo, folder);
}

INT_PTR CALLBACK ResultsRedirectionDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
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
