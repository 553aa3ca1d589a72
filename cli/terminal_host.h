// terminal_host.h: the terminal's side of job/host.h as zolvane-cli's loop drives it: the live
// status line or plain lines, boxes and questions on the terminal, and Ctrl+C bookkeeping.
#ifndef ZOLVANE_CLI_TERMINAL_HOST_H
#define ZOLVANE_CLI_TERMINAL_HOST_H

#include <string>

#include "cli/box_words.h"
#include "cli/run_summary.h"
#include "job/job_queue.h"

// The terminal's queue of the job's messages: the host posts and sends to it, the run's loop takes
// from it. One for the process, as a window has one message queue.
JobQueue& TerminalQueue();

// quiet: only errors and questions; verbose: each page that went through named as well;
// answerable: someone can type answers on standard input; live: the status is one line redrawn in
// place on standard error (a terminal); phase_lines: without the live line, the phases of the run
// ("Scanning directories...") are lines of their own on standard error.
void TerminalHostInit(bool quiet, bool verbose, bool answerable, bool live, bool phase_lines);
// A request to end the run: the system's (TermEndRequested), or standard output that failed.
bool TerminalEndWanted();
// Redraws the live line when it has changed or a second has passed (or at once when forced).
void TerminalRedraw(bool force);
// Leaves the live line standing with the final status, so later output starts on a fresh line.
void TerminalFinishLine();
// A line on standard error that the live line makes room for (errors are shown even when quiet).
void TerminalPrintError(const char* text);

// Where the results go, for the count of backups; the count of the run begins again here.
void TerminalSetResultsPlace(const ResultsPlace& place);
// The places the messages of the job's boxes name (the report's error is read when its box comes).
void TerminalSetBoxPlaces(const BoxPlaces& places);
// The pages the run went through by outcome, as the job named them (files passed over after a
// failure are the front end's count, not part of it).
RunTally TerminalTally();

// A failed file or directory named on standard error with its reason in words (also when quiet).
void TerminalNameFailure(const char* path, const std::string& reason);

// The run goes on (it started, or the Stop question was answered No): the Ctrl+C presses that
// decide the next Stop question are counted from here.
void TerminalRunGoesOn();

// Ctrl+C presses the loop has turned into a Stop command or a question's answer.
int TerminalInterruptsHandled();
void TerminalSetInterruptsHandled(int count);
// Around OnStopCommand: inside it, a further Ctrl+C answers its question with Yes.
// TerminalEndStopCommand tells whether the question was asked.
void TerminalBeginStopCommand();
bool TerminalEndStopCommand();

#endif
