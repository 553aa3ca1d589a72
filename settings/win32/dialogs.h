// dialogs.h: the two option dialogs and the About box, each run modally over the main window.
#ifndef ZOLVANE_SETTINGS_WIN32_DIALOGS_H
#define ZOLVANE_SETTINGS_WIN32_DIALOGS_H

#include <windows.h>

#include <cstdint>
#include <string>

#include "resources/resource.h"

// The help file the program names to its help engine.
extern const char kHelpFileName[];  // "zolvane.hlp"

// WM_HELP and WM_CONTEXTMENU of the option dialogs: the control's topic, from HELP_IDS.
void ShowDialogHelp(UINT message, WPARAM wparam, LPARAM lparam);
// The same from another table of (control id, context id) pairs.
void ShowDialogHelpFrom(const uint32_t* pairs, UINT message, WPARAM wparam, LPARAM lparam);

INT_PTR CALLBACK AdvancedPreferencesDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ResultsRedirectionDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LinkTypesDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AboutDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The Browse button of Results Redirection: the chosen folder goes into the redirection directory's
// box and on top of its list.
void BrowseForRedirectionDir(HWND dialog);
// View log: hands the log to a separate text viewer and goes on at once; ViewTextFile does the
// same with another file (the link report).
void ViewLog(HWND owner);
void ViewTextFile(HWND owner, const std::string& path);
// The window's link report, beside the log.
std::string WindowReportPath();

#endif
