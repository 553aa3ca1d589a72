// terminal_io.cpp: the terminal on Windows: the console, its control handler, keys read one by one.
#include "cli/terminal_io.h"

#include <windows.h>
#include <conio.h>
#include <io.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<int> interrupt_count{0};

bool IsConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Runs on a thread of its own: count the request and keep the process alive.
BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    interrupt_count.fetch_add(1);
    return TRUE;
  }
  return FALSE;
}
}  // namespace

bool TermStdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool TermStderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

int TermWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return width;
  }
  return 80;
}

void TermInstallInterruptHandler() { SetConsoleCtrlHandler(OnControl, TRUE); }

int TermInterruptCount() { return interrupt_count.load(); }

TermReadResult TermReadLine(std::string* line, int interrupts_seen) {
  line->clear();
  if (!TermStdinIsTerminal()) {
    // A pipe or a file: a plain line read; the control handler cannot interrupt it, but such an
    // input always ends.
    int c;
    while ((c = fgetc(stdin)) != EOF && c != '\n') *line += static_cast<char>(c);
    if (c == EOF && line->empty()) return kTermEnd;
    return kTermLine;
  }
  // The console: keys one by one, so that a Ctrl+C between them is seen at once.
  for (;;) {
    if (interrupt_count.load() > interrupts_seen) return kTermInterrupted;
    if (!_kbhit()) {
      Sleep(20);
      continue;
    }
    int key = _getch();
    if (key == 0 || key == 0xE0) {
      _getch();  // a function or arrow key: not part of an answer
      continue;
    }
    if (key == 26) return line->empty() ? kTermEnd : kTermLine;  // Ctrl+Z ends the input
    if (key == '\r' || key == '\n') {
      _putch('\r');
      _putch('\n');
      return kTermLine;
    }
    if (key == '\b') {
      if (!line->empty()) {
        line->pop_back();
        _cputs("\b \b");
      }
      continue;
    }
    *line += static_cast<char>(key);
    _putch(key);
  }
}
