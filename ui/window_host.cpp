// window_host.cpp: the job's front end on the main window: its messages, the progress bar, the
// status line, message boxes owned by the window, the beep and the two looks.
#include <windows.h>

#include <commctrl.h>

#include "job/host.h"
#include "ui/main_window.h"

void HostPostJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam) {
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

void HostStepProgress() { PostMessageA(ControlHandle(kProgressBarId), PBM_DELTAPOS, 1, 0); }

void HostResetProgress() { SendMessageA(ControlHandle(kProgressBarId), PBM_SETPOS, 0, 0); }

void HostSetStatusLine(const char* text) { SetWindowTextA(ControlHandle(kStatusLineId), text); }

int HostMessageBox(const char* text, const char* caption, unsigned type) {
  return MessageBoxA(main_window, text, caption, type);
}

void HostBeep() { MessageBeep(MB_OK); }

void HostSetIdleState(int idle) { SetIdleState(idle); }

// The window names left-out entries nowhere: its user sees failures as questions and in the log.
void HostNoteSkipped(const char*, const char*) {}
void HostNoteFailed(const char*, int) {}
