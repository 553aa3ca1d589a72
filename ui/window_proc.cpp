// window_proc.cpp: the main window procedure, a table of messages dispatched to small handlers.
#include <windows.h>

#include <commctrl.h>

#include <cctype>

#include "job/job_control.h"
#include "job/job_handover.h"
#include "job/job_messages.h"
#include "job/job_run.h"
#include "job/run_results.h"
#include "job/site_guides.h"
#include "job/status_text.h"
#include "job/window_side.h"
#include "job/window_state.h"
#include "settings/help_topics.h"
#include "settings/settings_store.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/help.h"
#include "settings/win32/registry_store.h"
#include "settings/win32/window_place.h"
#include "ui/main_window.h"
#include "ui/run_result.h"

namespace {

constexpr int kShownStatusSize = 128;  // a status text and its terminator, with room to spare

LRESULT OnCreate(HWND window) {
  if (CreateChildControls(window) != 0) {
    DestroyWindow(window);
    return 0;
  }
  SubclassInputControls();
  ForgetWaitingUpdates();
  job_running = 0;
  return 0;
}

LRESULT OnDestroy(HWND window) {
  ShowHelp(window, "ZOLVANE.HLP", HELP_QUIT, 0);
  // The place is a convenience: a failure to keep it costs the next start only its default place.
  StoreWindowPlace(window);
  if (SaveSettings() != 0)
    MessageBoxA(nullptr, "Failed to save preferences and settings!", "Failed to save settings!",
                MB_OK | MB_ICONERROR);
  PostQuitMessage(0);
  return 0;
}

// The window passes its focus on to the Base URL box; while a run has it disabled, to Stop, so
// that the keys still reach a control.
LRESULT OnSetFocus() {
  HWND base_url = ControlHandle(kBaseUrlComboId);
  SetFocus(IsWindowEnabled(base_url) ? base_url : ControlHandle(kStopButtonId));
  return 0;
}

LRESULT OnMenuSelect(WPARAM wparam, LPARAM lparam) {
  const char* text = "";
  if (lparam != 0 && !(HIWORD(wparam) & MF_SYSMENU)) text = MenuHelpText(LOWORD(wparam));
  HWND status_bar = ControlHandle(kStatusBarId);
  if (status_bar) SendMessageA(status_bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  return 0;
}

// Closing or logging off during a run asks first; the window goes only when the run is to end.
bool RunAllowsClosing() {
  if (!job_running) return true;
  OnStopCommand();
  return stop_state.load() != kStopRun;
}

LRESULT OnClose(HWND window) {
  if (RunAllowsClosing()) DestroyWindow(window);
  return 0;
}

LRESULT OnQueryEndSession(HWND window) {
  if (!RunAllowsClosing()) return 0;
  DestroyWindow(window);
  return 1;
}

// The modal dialogs of the menu; their result is always 0 and not looked at.
void RunDialog(HWND window, int template_id, DLGPROC procedure) {
  DialogBoxParamA(app_instance, MAKEINTRESOURCEA(template_id), window, procedure, 0);
}

// The main window's control that a window belongs to: an edit field counts as its combo box.
int MainControlOf(HWND window, HWND item) {
  while (item && GetParent(item) && GetParent(item) != window) item = GetParent(item);
  return item && GetParent(item) == window ? GetDlgCtrlID(item) : 0;
}

// The Help button of the invalid-combination box sends its help request here, naming the box or
// its button. The option dialogs' own requests pass by too; their dialogs have no Help button. F1
// on one of the window's own controls opens that control's page, as the dialogs' F1 shows its topic.
LRESULT OnHelp(HWND window, LPARAM lparam) {
  const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lparam);
  if (!info || info->iContextType != HELPINFO_WINDOW) return TRUE;
  HWND item = static_cast<HWND>(info->hItemHandle);
  HWND box = item && IsWindow(item) ? GetAncestor(item, GA_ROOT) : nullptr;
  if (box && box != window && GetDlgItem(box, IDHELP))
    ShowHelp(window, kHelpFileName, HELP_CONTEXT, kDirectoriesHelpContext);
  if (box == window) ShowHelp(window, kHelpFileName, HELP_CONTEXT, MainWindowHelpContext(MainControlOf(window, item)));
  return TRUE;
}

// Alt+S and Alt+P, which no menu title answers, press the buttons whose underlines show them,
// when those buttons can be pressed; the menu then closes without a beep.
LRESULT OnMenuChar(HWND window, WPARAM wparam) {
  if (HIWORD(wparam) & MF_SYSMENU) return MAKELRESULT(0, MNC_IGNORE);
  int button = 0;
  switch (tolower(LOWORD(wparam))) {
    case 's': button = kStartButtonId; break;
    case 'p': button = kStopButtonId; break;
    default: return MAKELRESULT(0, MNC_IGNORE);
  }
  HWND control = ControlHandle(button);
  if (!control || !IsWindowEnabled(control)) return MAKELRESULT(0, MNC_IGNORE);
  // Posted: the command runs once the menu has closed, as a click's does.
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  return MAKELRESULT(0, MNC_CLOSE);
}

// true when the command was handled here; false sends it to DefWindowProcA.
bool OnCommand(HWND window, int id) {
  switch (id) {
    case kBrowseWebRootId: BrowseWebRoot(window); return true;
    case kBrowseStartingDirId: BrowseStartingDir(window); return true;
    case kStartButtonId:
    case kCmdStartProcessing: StartProcessing(); return true;
    case kStopButtonId:
    case kCmdStopProcessing: OnStopCommand(); return true;
    case kCmdRestoreBackups: RestoreBackups(); return true;
    case kCmdPreview: PreviewProcessing(); return true;
    case kIncludeSubdirsId:
      // The automatic check box has already flipped its own mark; the setting follows it.
      settings_store.include_subdirs = (settings_store.include_subdirs + 1) % 2;
      return true;
    case kCmdExit: SendMessageA(window, WM_CLOSE, 0, 0); return true;
    case kCmdBeepAfterLongWork: ToggleMenuSetting(id, &settings_store.long_work_beep); return true;
    case kCmdMakeBackups: ToggleMenuSetting(id, &settings_store.make_baks); return true;
    case kCmdAdvancedPreferences:
      // Its menu item is grayed during a run: the job reads both of its settings live.
      if (!job_running) RunDialog(window, kAdvancedPreferencesDialogId, AdvancedPreferencesDialog);
      return true;
    case kCmdLinkTypes:
      // Grayed during a run too: the run was started with the link forms it has.
      if (!job_running) RunDialog(window, kLinkTypesDialogId, LinkTypesDialog);
      return true;
    case kCmdResultsRedirection: RunDialog(window, kResultsRedirectionDialogId, ResultsRedirectionDialog); return true;
    case kCmdHelpTopics: ShowHelp(window, kHelpFileName, HELP_FINDER, 0); return true;
    case kCmdAbout: RunDialog(window, kAboutDialogId, AboutDialog); return true;
    default: return false;
  }
}

// The posted texts share one buffer, shown as the queue allows; a sent text is shown at once.
void OnJobStatus(uintptr_t text) {
  if (IsPostedStatusText(text)) {
    ShowPostedStatus(text);
    return;
  }
  char shown[kShownStatusSize];
  ReadStatusText(text, shown, sizeof shown);
  SetWindowTextA(ControlHandle(kStatusLineId), shown);
}

// After a run, the options that would convert the links it left, in one box when there are any.
// The No URLs converted box has said the extended forms' part already when that is why nothing was.
void ShowGuides(const RunResults& results) {
  std::string text;
  if (results.counts.urls_converted != 0)
    text = ExtendedFormsGuide(results.counts.links_in_extended_forms, kGuideWindow);
  for (const LookalikeHost& host : results.lookalike_hosts) {
    if (!text.empty()) text += "\n\n";
    text += LookalikeHostGuide(host, kGuideWindow);
  }
  if (!text.empty()) MessageBoxA(main_window, text.c_str(), "Links left as they are", MB_OK | MB_ICONINFORMATION);
}

// A preview ends, after whatever its run showed, with the box of what it counted; a run with the
// link report, with the box of the links it lists, when there are any; any run, with the box of the
// links other options would convert, when it left some.
void AfterJobMessage(const JobMessage& message) {
  if (message.message != WM_JOB_FINISHED) return;
  const RunResults& results = ResultsOf(message);
  // The status line keeps its end text; the bar below it says what the run did.
  ShowRunResult(results);
  if (preview_running) {
    preview_running = false;
    ShowPreviewCounts(results);
  }
  if (report_asked) {
    report_asked = false;
    ShowReportFound(results);
  }
  ShowGuides(results);
}

// The window's own part in the job's messages: its status line, and the end of a preview.
const JobFrontEnd kWindowFrontEnd = {OnJobStatus, nullptr, AfterJobMessage};

LRESULT OnJobMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  HandleJobMessage(JobMessage{message, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam), false},
                   kWindowFrontEnd);
  return 0;
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_DESTROY: return OnDestroy(window);
    case WM_SETFOCUS: return OnSetFocus();
    case WM_MENUSELECT: return OnMenuSelect(wparam, lparam);
    case WM_MOVE_FOCUS: MoveFocus(lparam); return 0;
    case WM_CLOSE: return OnClose(window);
    case WM_QUERYENDSESSION: return OnQueryEndSession(window);
    case WM_HELP: return OnHelp(window, lparam);
    case WM_MENUCHAR: return OnMenuChar(window, wparam);
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wparam)); return 0;
    case WM_COMMAND:
      if (OnCommand(window, LOWORD(wparam))) return 0;
      break;
    case WM_JOB_STATUS:
    case WM_JOB_FINISHED:
    case WM_JOB_FILE_ERROR:
    case WM_JOB_OPERATION_FAILED: return OnJobMessage(message, wparam, lparam);
    case WM_SHOW_PROGRESS: ShowWaitingProgress(); return 0;
    case WM_SHOW_WORKER_BOX: {
      WorkerBox* box = reinterpret_cast<WorkerBox*>(lparam);
      box->answer = MessageBoxA(window, box->text, box->caption, box->type);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
}
