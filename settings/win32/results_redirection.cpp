// results_redirection.cpp: dialog 500, replacing the originals or writing the results to the
// redirection directory, which is entry 0 of its history.
#include <string>
#include <utility>
#include <vector>

#include "job/job_state.h"
#include "settings/input_checks.h"
#include "settings/settings_store.h"
#include "settings/start_checks.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/dropped_folder.h"
#include "settings/win32/folder_chooser.h"
#include "settings/win32/history_list.h"

namespace {

constexpr int kDirBufferSize = 260;  // the edit text and its terminator

bool IsChecked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void EnableDirectoryControls(HWND dialog, BOOL enable) {
  EnableWindow(GetDlgItem(dialog, kRedirDirComboId), enable);
  EnableWindow(GetDlgItem(dialog, kMoveToLabelId), enable);
  EnableWindow(GetDlgItem(dialog, kBrowseRedirDirId), enable);
  EnableWindow(GetDlgItem(dialog, kCopyOtherFilesBoxId), enable);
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
  // The directory's controls follow the mode.
  EnableDirectoryControls(dialog, redirect);
  // The mode's radio button, checked and focused.
  HWND radio = GetDlgItem(dialog, redirect ? kMoveRadioId : kReplaceRadioId);
  SetFocus(radio);
  SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
  // The history, entry 0 selected into the edit field. Only this thread writes the history.
  FillComboFromHistory(GetDlgItem(dialog, kRedirDirComboId), settings_store.redir_dir_history);
  CheckDlgButton(dialog, kCopyOtherFilesBoxId, settings_store.copy_other_files ? BST_CHECKED : BST_UNCHECKED);
  // A folder dropped on the directory field is taken, as Browse takes one.
  DragAcceptFiles(dialog, TRUE);
  // The focus given above stays.
  return FALSE;
}

// A folder (or a file, giving its folder) dropped on the directory field or its label or Browse
// button, while they are enabled: into the combo box, as Browse puts it there.
void OnDropFiles(HWND dialog, HDROP drop) {
  POINT at;
  const std::string folder = DroppedFolder(drop, &at);
  DragFinish(drop);
  HWND child = ChildUnderPoint(dialog, at);
  const int id = child ? GetDlgCtrlID(child) : 0;
  HWND combo = GetDlgItem(dialog, kRedirDirComboId);
  if (folder.empty() || (id != kRedirDirComboId && id != kMoveToLabelId && id != kBrowseRedirDirId) ||
      !IsWindowEnabled(combo))
    return;
  SetWindowTextA(combo, folder.c_str());
  MoveToTop(combo, folder.c_str());
}

// The full path of the typed directory, or empty when it cannot be formed within the work area.
// During a run the process's current directory is the worker's, so a relative name is taken
// against the directory that was current when the run was started, as Start took it.
std::string FullPathOfTyped(const char* text) {
  std::string full = job_running ? FullPathAgainst(text, RunCurrentDirectory()) : FullPathAgainst(text, "");
  return full.size() < kDirBufferSize ? full : std::string();
}

// The typed directory as the job would use it: existing, and during a run, sharing no directory
// with the running job's web root. full receives its full path.
bool AcceptDirectory(HWND dialog, HWND combo, std::string* full) {
  char text[kDirBufferSize] = "";
  GetWindowTextA(combo, text, sizeof text);
  if (text[0] == '\0' || text[0] == ' ') {
    Refuse(dialog, "You must have at least one character typed for the redirection directory.",
           "Redirection Directory");
    return false;
  }
  // A longer text (from the list or a hand-edited history) would be cut short into another path.
  if (GetWindowTextLengthA(combo) >= kDirBufferSize) {
    Refuse(dialog, "The redirection directory is too long. Please choose a shorter path.",
           "Redirection directory too long");
    return false;
  }
  std::string formed = FullPathOfTyped(text);
  if (!DirectoryExists(job_running ? formed.c_str() : text)) {
    Refuse(dialog, "The redirection directory does not exist. Please specify an existing directory.",
           "Invalid redirection directory");
    return false;
  }
  // Kept as a full path: the walk changes the current directory, so a relative name would be
  // resolved against each page's directory.
  if (formed.empty()) {
    Refuse(dialog, "The redirection directory is too long. Please choose a shorter path.",
           "Redirection directory too long");
    return false;
  }
  // The running job's tree must not land in its own web root; Start checks the next run's.
  if (job_running) {
    InputRefusal refusal = CheckRedirectionPlacement(formed, RunWebRootDirectory());
    if (refusal.id != kInputsAccepted) {
      Refuse(dialog, refusal.text, refusal.caption);
      return false;
    }
  }
  *full = formed;
  return true;
}

void OnOk(HWND dialog) {
  // With redirection chosen, the typed directory must be usable, and becomes the top entry.
  if (IsChecked(dialog, kMoveRadioId)) {
    HWND combo = GetDlgItem(dialog, kRedirDirComboId);
    std::string full;
    if (!AcceptDirectory(dialog, combo, &full)) return;
    MoveToTop(combo, full.c_str());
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
  {
    std::lock_guard<std::mutex> hold(redir_dir_guard);
    settings_store.results_redirection = IsChecked(dialog, kReplaceRadioId) ? 0 : 1;
    settings_store.copy_other_files = IsChecked(dialog, kCopyOtherFilesBoxId) ? 1 : 0;
  }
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
  // The edit text, as the folder the browser opens at.
  HWND combo = GetDlgItem(dialog, kRedirDirComboId);
  char text[kDirBufferSize] = "";
  GetWindowTextA(combo, text, sizeof text);
  const char* folder = ChooseFolder(dialog, text, "Select the redirection directory");
  if (!folder) return;
  // Into the combo box only; the history follows on OK.
  SetWindowTextA(combo, folder);
  MoveToTop(combo, folder);
}

INT_PTR CALLBACK ResultsRedirectionDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wparam));
    case WM_DROPFILES: OnDropFiles(dialog, reinterpret_cast<HDROP>(wparam)); return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowDialogHelp(message, wparam, lparam);
      return FALSE;
    default: return FALSE;
  }
}
