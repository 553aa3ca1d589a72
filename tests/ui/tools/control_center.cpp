// control_center.cpp CONTROL_ID: prints "x y", the screen point at the middle of a control of the
// running program's main window, for the end-to-end scripts that click it from outside; exit code 1
// when there is no such window or control.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND window = FindWindowA("Zolvane", "The Zolvane");
  if (!window) return 1;
  HWND control = GetDlgItem(window, std::atoi(argv[1]));
  RECT box;
  if (!control || !GetWindowRect(control, &box)) return 1;
  std::printf("%ld %ld\n", (box.left + box.right) / 2, (box.top + box.bottom) / 2);
  return 0;
}
