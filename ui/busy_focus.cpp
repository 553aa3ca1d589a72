// busy_focus.cpp: the keyboard focus when the window changes its look. Disabling the focused
// control would leave the window without a focus until a click, so it goes to Stop while busy and
// back to where it was when idle again.
#include "ui/busy_focus.h"

namespace {

HWND focus_when_busy = nullptr;  // the control that had the focus when the window went busy

// A control of the main window that can hold the focus now: it and its parents enabled and shown.
bool CanTakeFocus(HWND main_window, HWND window) {
  if (!window || !IsWindow(window) || !IsChild(main_window, window)) return false;
  for (HWND w = window; w && w != main_window; w = GetParent(w))
    if (!IsWindowEnabled(w) || !IsWindowVisible(w)) return false;
  return true;
}

// The focus was ours: on one of our controls, or on none while our window is the active one.
bool FocusWasOurs(HWND main_window, HWND focus) {
  if (focus) return focus == main_window || IsChild(main_window, focus);
  return GetActiveWindow() == main_window;
}

}  // namespace

void KeepFocusForBusyLook(const FocusPlaces& places, HWND focus_before, int idle) {
  const HWND main_window = places.window;
  if (!FocusWasOurs(main_window, focus_before)) {
    if (!idle) focus_when_busy = nullptr;
    return;
  }
  if (!idle) {
    focus_when_busy = focus_before != main_window ? focus_before : nullptr;
    if (!CanTakeFocus(main_window, focus_before)) SetFocus(places.stop_button);
    return;
  }
  if (CanTakeFocus(main_window, focus_before)) return;
  HWND back = CanTakeFocus(main_window, focus_when_busy) ? focus_when_busy : places.start_button;
  focus_when_busy = nullptr;
  SetFocus(back);
}
