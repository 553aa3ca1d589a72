// help.h: the program's help engine, called with the help engine's parameters where the program
// asks for help: the help pages in the user's viewer, and topic pop-ups beside dialog controls.
#ifndef ZOLVANE_SETTINGS_WIN32_HELP_H
#define ZOLVANE_SETTINGS_WIN32_HELP_H

#include <windows.h>

#include <string>

// help_file must name "zolvane.hlp" (any letter case). Commands:
//  HELP_FINDER       the help index page in the viewer associated with HTML pages;
//  HELP_CONTEXT      the page of the topic whose context id is data;
//  HELP_WM_HELP      the pop-up topic of the control window, looked up in the pairs that data points to;
//  HELP_CONTEXTMENU  a "What's This?" menu for that control, then its pop-up topic;
//  HELP_QUIT         closes what the engine opened.
// TRUE when the command was carried out.
BOOL ShowHelp(HWND window, LPCSTR help_file, UINT command, ULONG_PTR data);

// The folder that holds the help pages: "help" beside the program unless a test names another.
void SetHelpFolder(const std::string& folder);
std::string HelpFolder();

// The open topic pop-up, or nullptr.
HWND HelpPopupWindow();
// Opens the pop-up with text beside control, in place of any open one; the pop-up, or nullptr.
HWND ShowHelpPopup(HWND control, const char* text);
void CloseHelpPopup();

#endif
