// worker_box.cpp: message boxes the worker asks for, shown by the window thread. A box made by
// the worker thread does not become the active window beside the window thread's own, and then
// ignores Return and Esc; shown by the window thread, owned by the main window, it is active.
#include <windows.h>

#include "ui/main_window.h"

int ShowBoxForWorker(const char* text, const char* caption, unsigned type) {
  if (!main_window || GetWindowThreadProcessId(main_window, nullptr) == GetCurrentThreadId())
    return MessageBoxA(main_window, text, caption, type);
  // The worker waits for the answer as it would for its own box. A window already destroyed
  // answers nothing (0, as a box that could not be shown).
  WorkerBox box = {text, caption, type, 0};
  SendMessageA(main_window, WM_SHOW_WORKER_BOX, 0, reinterpret_cast<LPARAM>(&box));
  return box.answer;
}
