// window_host.cpp: the job's front end on the main window: its messages, the progress bar, the
// status line, message boxes owned by the window, the beep and the two looks.
#include <windows.h>

#include <commctrl.h>

#include "job/host.h"
#include "job/job_messages.h"
#include "job/status_text.h"
#include "ui/main_window.h"
#include "ui/run_result.h"

void HostPostJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam) {
  // Posted status texts share one buffer, read when handled: one queued message carries them all.
  if (message == WM_JOB_STATUS && IsPostedStatusText(wparam)) {
    PostStatusUpdate(wparam);
    return;
  }
  PostMessageA(main_window, message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
}

void HostSendJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam) {
  SendMessageA(main_window, message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
}

void HostSetProgressRange(int maximum) {
  HWND bar = ControlHandle(kProgressBarId);
  // The 16-bit range cannot hold a larger count; the 32-bit message keeps the bar exact then.
  if (maximum >= 0 && maximum <= 0xFFFF)
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, maximum));
  else
    SendMessageA(bar, PBM_SETRANGE32, 0, maximum);
}

// One step per page would fill the queue ahead of the user's input; the steps are counted and
// shown together.
void HostStepProgress() { PostProgressStep(); }

void HostResetProgress() { ResetProgressBar(); }

void HostSetStatusLine(const char* text) { SetWindowTextA(ControlHandle(kStatusLineId), text); }

int HostMessageBox(const char* text, const char* caption, unsigned type) {
  return ShowBoxForWorker(text, caption, type);
}

void HostBeep() { MessageBeep(MB_OK); }

void HostSetIdleState(int idle) { SetIdleState(idle); }

// The window names left-out entries nowhere: its user sees failures as questions and in the log.
void HostNoteSkipped(const char*, const char*) {}
void HostNoteFailed(const char*, int) {}
// The pages that went well are counted for the status bar's line at the run's end.
void HostNotePageDone(const char*, int64_t url_count, bool) { TallyPageDone(url_count); }
void HostNotePageRestored(const char*) {}
// The window shows the report's failure in the job's own box.
void HostNoteReportError(int) {}
