// window_place.h: where the main window was when it closed, kept in the registry beside the other
// settings (the "General" key's "Window left" and "Window top"), and whether that place can be used.
#ifndef ZOLVANE_SETTINGS_WIN32_WINDOW_PLACE_H
#define ZOLVANE_SETTINGS_WIN32_WINDOW_PLACE_H

#include <windows.h>

// The stored top-left corner, when there is one and a window of this size placed there has its
// caption on a monitor present now; false otherwise (the system then places the window).
bool StoredWindowPlace(int width, int height, POINT* place);
// Stores the window's top-left corner (its normal place when it is minimized). 0 on success.
int StoreWindowPlace(HWND window);

#endif
