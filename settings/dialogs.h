// dialogs.h: the two option dialogs and the About box, each run modally over the main window.
#ifndef ZOLVANE_SETTINGS_DIALOGS_H
#define ZOLVANE_SETTINGS_DIALOGS_H

#include <windows.h>

// Dialog templates.
constexpr int kAboutDialogId = 200;
constexpr int kAdvancedPreferencesDialogId = 400;
constexpr int kResultsRedirectionDialogId = 500;

// Advanced Preferences (400).
constexpr int kErrorHandlingGroupId = 401;
constexpr int kPromptRadioId = 402;  // 402 + m stands for error-handling mode m
constexpr int kSkipRadioId = 403;
constexpr int kStopRadioId = 404;
constexpr int kErrorHandlingTextId = 405;
constexpr int kLogGroupId = 406;
constexpr int kLoggingBoxId = 407;
constexpr int kViewLogId = 408;
constexpr int kClearLogId = 409;
constexpr int kLogSizeId = 410;

// Results Redirection (500).
constexpr int kRedirectionTextId = 501;
constexpr int kRedirectionGroupId = 502;
constexpr int kReplaceRadioId = 503;  // 503 + r stands for results_redirection r
constexpr int kMoveRadioId = 504;
constexpr int kRedirDirComboId = 505;
constexpr int kMoveToLabelId = 506;
constexpr int kBrowseRedirDirId = 507;

// About box (200).
constexpr int kAboutOkId = 2;
constexpr int kAboutIconId = 202;
constexpr int kAboutTitleId = 203;
constexpr int kAboutTextId = 204;
constexpr int kAboutLogHomeId = 205;

// The help file the program names to its help engine.
extern const char kHelpFileName[];  // "zolvane.hlp"

// WM_HELP and WM_CONTEXTMENU of the option dialogs: the control's topic, from HELP_IDS.
void ShowDialogHelp(UINT message, WPARAM wparam, LPARAM lparam);

INT_PTR CALLBACK AdvancedPreferencesDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ResultsRedirectionDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AboutDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The Browse button of dialog 500: the chosen folder goes into combo box 505 and on top of its list.
void BrowseForRedirectionDir(HWND dialog);
// View log: hands the log to a separate text viewer and goes on at once.
void ViewLog(HWND owner);

#endif
