// commands.cpp: the Start, Preview and Restore Backups commands with their input checks and
// launch, the Browse buttons, the toggles.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "job/host.h"
#include "job/job_run.h"
#include "job/run_results.h"
#include "job/window_side.h"
#include "job/window_state.h"
#include "platform/platform.h"
#include "settings/input_checks.h"
#include "settings/settings_store.h"
#include "settings/start_checks.h"
#include "settings/store_run_request.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/folder_chooser.h"
#include "settings/win32/history_list.h"
#include "ui/main_window.h"
#include "ui/run_result.h"

namespace {

constexpr int kInputBufferSize = 1024;  // each input is read as at most its first 1,023 characters
constexpr int kBrowseBufferSize = 260;  // the Web Root Directory as the chooser's starting folder

std::string ReadInput(int id) {
  char text[kInputBufferSize];
  int length = GetWindowTextA(ControlHandle(id), text, sizeof text);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

void ShowRefusal(const InputRefusal& refusal) {
  MessageBoxA(main_window, refusal.text, refusal.caption, refusal.box_type);
}

// The job reads entry 0 of the redirection history for every page, while the walk moves the
// current directory: an entry stored as a relative name becomes its full path before the run.
void UseRedirectionFullPath(const std::string& full) {
  HistoryList updated;
  {
    std::lock_guard<std::mutex> hold(redir_dir_guard);
    updated = settings_store.redir_dir_history;
  }
  if (updated.entries.empty() || updated.entries.front() == full) return;
  updated.entries.front() = full;
  // The history holds each directory once, as MoveToTop keeps it (letter case ignored).
  for (size_t i = updated.entries.size(); i-- > 1;)
    if (_stricmp(updated.entries[i].c_str(), full.c_str()) == 0)
      updated.entries.erase(updated.entries.begin() + static_cast<std::ptrdiff_t>(i));
  ReplaceRedirectionHistory(std::move(updated));
}

RunRequest RequestFor(const JobInputs& inputs, const CheckedDirectories& dirs) {
  RunRequest request = StoreRunRequest(settings_store);
  request.base_url = inputs.base_url;
  request.filter = inputs.filter;
  request.web_root_dir = dirs.web_root_dir;
  request.starting_dir = dirs.starting_dir;
  return request;
}

// The inputs on top of their histories; the directory boxes now show the full paths.
void PutInputsOnTop(const JobInputs& inputs, const CheckedDirectories& dirs) {
  MoveToTop(ControlHandle(kWebRootComboId), dirs.web_root_full.c_str());
  MoveToTop(ControlHandle(kFilterComboId), inputs.filter.c_str());
  MoveToTop(ControlHandle(kBaseUrlComboId), inputs.base_url.c_str());
  MoveToTop(ControlHandle(kStartingDirComboId), dirs.starting_full.c_str());
}

JobInputs ReadInputs() {
  JobInputs inputs;
  inputs.base_url = ReadInput(kBaseUrlComboId);
  inputs.filter = ReadInput(kFilterComboId);
  inputs.web_root_dir = ReadInput(kWebRootComboId);
  inputs.starting_dir = ReadInput(kStartingDirComboId);
  return inputs;
}

// The window's part in the Start checks: the inputs go on top of their histories once every check
// but the directories' lengths has passed.
class WindowStartFront : public StartCheckFront {
 public:
  void InputsPassed(const JobInputs& inputs, const CheckedDirectories& dirs) override { PutInputsOnTop(inputs, dirs); }
};

// A refusal of the Start checks, as the window's box.
void ShowStartRefusal(const StartRefusal& refusal, const std::string& web_root_full) {
  switch (refusal.step) {
    case kStartSiteFolder:
      MessageBoxA(main_window, SiteFolderText(web_root_full, refusal.site_folder).c_str(), kSiteFolderCaption,
                  MB_OK | MB_ICONERROR);
      return;
    case kStartNoRedirectionDir:
      MessageBoxA(main_window, kNoRedirectionDirText, kNoRedirectionDirCaption, MB_OK | MB_ICONERROR);
      return;
    case kStartInputsRefused:
    case kStartRedirectionRefused:
    case kStartLengthsRefused:
      ShowRefusal(refusal.input);
      return;
    case kStartFrontEndRefused:
    case kStartAccepted:
      return;
  }
}

// What the Start checks are given: the inputs as typed and the redirection as the options hold it.
StartCheckInputs StartInputsNow() {
  StartCheckInputs given;
  given.inputs = ReadInputs();
  const LiveSettings live = StoreLiveSettings();
  given.redirection = live.results_redirection != 0;
  given.redirection_dir = live.redirection_directory;
  return given;
}

const char kRestoreCaption[] = "Restore Backups";

std::string Pages(int32_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

// The pages with a backup that a restore leaves alone, in words (empty when there are none).
std::string LeftPagesText(const RestoreCounts& counts) {
  if (counts.pages_left == 0) return "";
  return "Left as they are, since they were edited after the conversion or their backup is another text: " +
         Pages(counts.pages_left) + ".";
}

// The question before a restore: how many pages get their backup back, and how many are left.
std::string RestoreQuestion(const RestoreCounts& counts) {
  std::string text = "Restoring gives " + Pages(counts.pages_restorable) +
                     " the text of the backup (.bak) back, and removes the backup.";
  if (counts.pages_left > 0) text += "\n\n" + LeftPagesText(counts);
  if (counts.unread) text += "\n\nSome pages or directories could not be looked at; they are left as they are.";
  return text + "\n\nRestore the backups?";
}

// Start's checks and launch; a preview (dry_run) does the same run and writes nothing.
void StartRun(bool dry_run) {
  // A second job must never start beside a running one, whatever route the command took.
  if (job_running) return;

  const StartCheckInputs given = StartInputsNow();
  WindowStartFront front;
  StartChecked checked;
  const StartRefusal refusal = RunStartChecks(given, front, &checked);
  if (refusal.step != kStartAccepted) {
    ShowStartRefusal(refusal, checked.dirs.web_root_full);
    return;
  }
  const JobInputs& inputs = given.inputs;
  const CheckedDirectories& dirs = checked.dirs;

  if (!checked.redirection_full.empty()) UseRedirectionFullPath(checked.redirection_full);
  char launch_dir[kInputBufferSize];
  RememberRunPlaces(dirs.web_root_dir,
                    PlatCurrentDirectory(launch_dir, sizeof launch_dir) == 0 ? launch_dir : "");
  RunRequest request = RequestFor(inputs, dirs);
  request.dry_run = dry_run;
  if (settings_store.link_report) request.report_path = WindowReportPath();
  NoteRunLaunched(dry_run ? kRunPreview : kRunConvert);
  const bool launched = LaunchJob(request) == 0;
  report_asked = launched && !request.report_path.empty();
  // Set before the window reads the run's messages: the run's end then shows the preview's counts.
  preview_running = dry_run && launched;
}

}  // namespace

bool preview_running = false;
bool report_asked = false;

void StartProcessing() { StartRun(false); }
void PreviewProcessing() { StartRun(true); }

void ShowPreviewCounts(const RunResults& results) {
  const JobStatistics& counts = results.counts;
  // The numbers are grouped by the user's locale, as in the status bar's line.
  const std::string text = "The preview wrote nothing. With these settings a run would find " +
                           GroupedNumber(counts.files_found) + " files and go through " +
                           GroupedNumber(counts.files_processed) + " of them, " +
                           GroupedNumber(counts.bytes_processed) + " bytes, converting " +
                           GroupedNumber(counts.urls_converted) + " URLs.";
  MessageBoxA(main_window, text.c_str(), "Preview", MB_OK | MB_ICONINFORMATION);
}

void ShowReportFound(const RunResults& results) {
  const size_t rows = results.report.rows;
  if (!results.report.written || rows == 0) return;
  const std::string report = WindowReportPath();
  const std::string text = std::to_string(rows) + (rows == 1 ? " link leads" : " links lead") +
                           " to no file of the copy. The link report " + report +
                           " lists them.\n\nOpen the report?";
  if (MessageBoxA(main_window, text.c_str(), "Link report", MB_YESNO | MB_ICONINFORMATION) == IDYES)
    ViewTextFile(main_window, report);
}

// Undoes conversions with the inputs as they stand: after the same checks as Start, the pages
// that are still their backup's conversion are counted, and the user is asked before any changes.
void RestoreBackups() {
  if (job_running) return;
  JobInputs inputs = ReadInputs();
  CheckedDirectories dirs;
  InputRefusal refusal = CheckInputsBeforeHistories(inputs, &dirs);
  if (refusal.id != kInputsAccepted) {
    ShowRefusal(refusal);
    return;
  }
  // The backups lie beside the pages: with the results redirected there is nothing to restore.
  if (StoreLiveSettings().results_redirection) {
    MessageBoxA(main_window,
                "Backups are restored in place only, and the results are set to be redirected. Please turn off "
                "the redirection in Options > Results Redirection first.",
                kRestoreCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  PutInputsOnTop(inputs, dirs);
  refusal = CheckDirectoryLengths(&dirs);
  if (refusal.id != kInputsAccepted) {
    ShowRefusal(refusal);
    return;
  }

  RunRequest request = RequestFor(inputs, dirs);
  request.restore = true;
  RestoreCounts counts;
  if (CountRestorablePages(request, counts) != kRestoreCountDone) {
    MessageBoxA(main_window, "The pages could not be looked at; nothing was restored.", kRestoreCaption,
                MB_OK | MB_ICONERROR);
    return;
  }
  if (counts.pages_restorable == 0) {
    std::string text = "No page is its backup's conversion with these settings, so there is nothing to restore.";
    if (counts.pages_left > 0) text += "\n\n" + LeftPagesText(counts);
    MessageBoxA(main_window, text.c_str(), kRestoreCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (MessageBoxA(main_window, RestoreQuestion(counts).c_str(), kRestoreCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  char launch_dir[kInputBufferSize];
  RememberRunPlaces(dirs.web_root_dir,
                    PlatCurrentDirectory(launch_dir, sizeof launch_dir) == 0 ? launch_dir : "");
  NoteRunLaunched(kRunRestore);
  LaunchJob(request);
}

void BrowseWebRoot(HWND owner) {
  const char* folder = ChooseFolder(owner, nullptr, "Select the web root directory");
  if (!folder) return;
  HWND box = ControlHandle(kWebRootComboId);
  SetWindowTextA(box, folder);
  MoveToTop(box, folder);
}

void BrowseStartingDir(HWND owner) {
  char web_root[kBrowseBufferSize];
  GetWindowTextA(ControlHandle(kWebRootComboId), web_root, sizeof web_root);
  const char* folder = ChooseFolder(owner, web_root, "Select the starting directory");
  if (!folder) return;
  HWND box = ControlHandle(kStartingDirComboId);
  SetWindowTextA(box, folder);
  MoveToTop(box, folder);
}

void ToggleMenuSetting(int command_id, int32_t* setting) {
  int32_t toggled = (*setting + 1) % 2;
  MENUITEMINFOA item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE;
  item.fState = toggled ? MFS_CHECKED : 0;
  // The setting follows the check mark only when the menu took the change.
  if (SetMenuItemInfoA(GetMenu(main_window), command_id, FALSE, &item)) *setting = toggled;
}
