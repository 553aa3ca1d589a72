// terminal_io.h: what zolvane-cli needs of its terminal: whether there is one, its width,
// Ctrl+C as a counted request, and a typed line that Ctrl+C can interrupt.
// One header, two implementations chosen by the build: cli/posix/ and cli/win32/.
#ifndef ZOLVANE_CLI_TERMINAL_IO_H
#define ZOLVANE_CLI_TERMINAL_IO_H

#include <cstdio>
#include <string>

bool TermStdinIsTerminal();
bool TermStderrIsTerminal();
// Standard output is a regular file (not a terminal, pipe or device).
bool TermStdoutIsRegularFile();
// Standard output passes its bytes unchanged (on Windows it would turn every LF into CR LF, and
// a CSV's CR LF into CR CR LF).
void TermStdoutAsBytes();
// A write to a pipe whose reader has gone away fails (EPIPE) instead of ending the process, from
// the first write on (--help's too).
void TermIgnoreClosedPipes();
// Columns of the terminal on standard error; 80 when unknown.
int TermWidth();

// From now on Ctrl+C does not end the process; each one is counted instead. A request to end the
// process (SIGTERM and SIGHUP; on Windows Ctrl+Break and the console's closing, logoff and
// shutdown) is recorded instead too, for the loop to carry out as a confirmed stop.
void TermInstallInterruptHandler();
int TermInterruptCount();
bool TermEndRequested();
// The loop has done what it does before the process ends (the current page, the log's summary).
// On Windows the closing console waits for this in its handler, for as long as the system allows.
void TermEndHandled();

// Where questions are written: standard error when it is a terminal, else the terminal itself
// when standard input is one (so a question is never shown where nobody looks); nullptr when
// neither is a terminal.
FILE* TermQuestionStream();

enum TermReadResult { kTermLine, kTermEnd, kTermInterrupted };
// Reads one line from standard input (without its line end). Returns kTermInterrupted as soon as
// more than interrupts_seen Ctrl+C have been counted or the end of the process is requested,
// kTermEnd when the input has ended.
TermReadResult TermReadLine(std::string* line, int interrupts_seen);

#endif
