// status_line.cpp: prints the status line of the running program's main window, for the
// end-to-end script that drives the program from outside; exit code 1 when there is no window.
#include <windows.h>

#include <cstdio>

int main() {
  HWND window = FindWindowA("Zolvane", "The Zolvane");
  if (!window) return 1;
  HWND status_line = GetDlgItem(window, 107);
  if (!status_line) return 1;
  char text[256] = "";
  GetWindowTextA(status_line, text, sizeof text);
  std::printf("%s\n", text);
  return 0;
}
