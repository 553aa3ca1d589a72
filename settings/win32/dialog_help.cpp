// dialog_help.cpp: the option dialogs' help requests, handed to the help engine with HELP_IDS.
#include "settings/help_topics.h"
#include "settings/win32/dialogs.h"
#include "settings/win32/help.h"

// Turns a dialog's help and context-menu messages into calls to the help engine, passing along the
// table that pairs control ids with topics.
const char kHelpFileName[] = "zolvane.hlp";

void ShowDialogHelp(UINT message, WPARAM wparam, LPARAM lparam) { ShowDialogHelpFrom(HELP_IDS, message, wparam, lparam); }

void ShowDialogHelpFrom(const uint32_t* pairs, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_HELP) {
    ShowHelp(static_cast<HWND>(reinterpret_cast<HELPINFO*>(lparam)->hItemHandle), kHelpFileName, HELP_WM_HELP,
             reinterpret_cast<ULONG_PTR>(pairs));
  } else if (message == WM_CONTEXTMENU) {
    // Here wparam itself is the clicked window; lparam holds screen coordinates, so it must not be
    // read as a HELPINFO pointer as above.
    ShowHelp(reinterpret_cast<HWND>(wparam), kHelpFileName, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs));
  }
}
