// process.cpp: the program's command line on Win32.
#include <windows.h>

#include "platform/platform.h"

const char* PlatCommandLine() { return GetCommandLineA(); }
