// shell_launch.h: the two calls that start other programs; tests put recorders in their place.
#ifndef ZOLVANE_SETTINGS_WIN32_SHELL_LAUNCH_H
#define ZOLVANE_SETTINGS_WIN32_SHELL_LAUNCH_H

#include <windows.h>

using CreateProcessCall = BOOL(WINAPI*)(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                                        DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION);
using ShellExecuteCall = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);

// CreateProcessA and ShellExecuteA unless a test has put its own in place.
extern CreateProcessCall create_process_call;
extern ShellExecuteCall shell_execute_call;

#endif
