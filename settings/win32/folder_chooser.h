// folder_chooser.h: the shell's folder browser, run modally with a title and a starting folder.
#ifndef ZOLVANE_SETTINGS_WIN32_FOLDER_CHOOSER_H
#define ZOLVANE_SETTINGS_WIN32_FOLDER_CHOOSER_H

#include <windows.h>

// The chosen folder's path (valid until the next call), or nullptr when the user cancelled.
// initial_folder may be nullptr: the browser then opens with nothing selected.
const char* ChooseFolder(HWND owner, const char* initial_folder, const char* title);
int CALLBACK ChooseFolderCallback(HWND window, UINT message, LPARAM parameter, LPARAM data);

#endif
