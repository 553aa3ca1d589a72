// shell_launch.cpp: the program starts other programs through these two calls only.
#include "settings/win32/shell_launch.h"

#include <shellapi.h>

CreateProcessCall create_process_call = CreateProcessA;
ShellExecuteCall shell_execute_call = ShellExecuteA;
