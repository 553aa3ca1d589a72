// terminal_io.cpp: the terminal on Windows: the console, its control handler, keys read one by one,
// CONOUT$ for questions.
#include "cli/terminal_io.h"

#include <windows.h>
#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<int> interrupt_count{0};
std::atomic<bool> end_requested{false};
HANDLE end_handled = nullptr;

// The system ends a process whose console closes about five seconds after telling it.
constexpr DWORD kCloseGraceMs = 4500;

bool IsConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Runs on a thread of its own: count the request and keep the process alive. Ctrl+Break and the
// console's end are requests to end, carried out by the loop as a confirmed stop; when the
// console closes, returning ends the process, so the handler waits while the loop finishes.
BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      interrupt_count.fetch_add(1);
      return TRUE;
    case CTRL_BREAK_EVENT:
      end_requested.store(true);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      end_requested.store(true);
      if (end_handled) WaitForSingleObject(end_handled, kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}
}  // namespace

bool TermStdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool TermStderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

bool TermStdoutIsRegularFile() { return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_DISK; }

// A closed pipe fails the write on Windows; there is no signal to turn off.
void TermIgnoreClosedPipes() {}

void TermStdoutAsBytes() { _setmode(_fileno(stdout), _O_BINARY); }

int TermWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return width;
  }
  return 80;
}

void TermInstallInterruptHandler() {
  if (!end_handled) end_handled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

int TermInterruptCount() { return interrupt_count.load(); }
bool TermEndRequested() { return end_requested.load(); }
void TermEndHandled() {
  if (end_handled) SetEvent(end_handled);
}

FILE* TermQuestionStream() {
  if (TermStderrIsTerminal()) return stderr;
  if (!TermStdinIsTerminal()) return nullptr;
  static FILE* console = nullptr;
  if (!console) console = fopen("CONOUT$", "w");
  return console;
}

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
    if (interrupt_count.load() > interrupts_seen || end_requested.load()) return kTermInterrupted;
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
