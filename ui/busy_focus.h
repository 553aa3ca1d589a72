// busy_focus.h: the keyboard focus when the main window changes between its busy and idle looks.
#ifndef ZOLVANE_UI_BUSY_FOCUS_H
#define ZOLVANE_UI_BUSY_FOCUS_H

#include <windows.h>

// The window and the two controls the focus may be moved to, handed in so that this part names
// nothing of the window's own file.
struct FocusPlaces {
  HWND window;
  HWND stop_button;   // takes the focus while busy when the focused control was disabled
  HWND start_button;  // takes it back when idle and the earlier control cannot
};

// Called right after the controls were enabled or disabled for the new look (idle or not), with
// the control that had the focus before.
void KeepFocusForBusyLook(const FocusPlaces& places, HWND focus_before, int idle);

#endif
