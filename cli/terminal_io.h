// terminal_io.h: what zolvane-cli needs of its terminal: whether there is one, its width,
// Ctrl+C as a counted request, and a typed line that Ctrl+C can interrupt.
// One header, two implementations chosen by the build: cli/posix/ and cli/win32/.
#ifndef ZOLVANE_CLI_TERMINAL_IO_H
#define ZOLVANE_CLI_TERMINAL_IO_H

#include <string>

bool TermStdinIsTerminal();
bool TermStderrIsTerminal();
// Columns of the terminal on standard error; 80 when unknown.
int TermWidth();

// From now on Ctrl+C does not end the process; each one is counted instead.
void TermInstallInterruptHandler();
int TermInterruptCount();

enum TermReadResult { kTermLine, kTermEnd, kTermInterrupted };
// Reads one line from standard input (without its line end). Returns kTermInterrupted as soon as
// more than interrupts_seen Ctrl+C have been counted, kTermEnd when the input has ended.
TermReadResult TermReadLine(std::string* line, int interrupts_seen);

#endif
