// host.h: everything the job needs from its front end, as plain functions.
// The window program implements them on its main window, zolvane-cli on the terminal, tests with
// scripted answers; which one a program gets is decided by what it links.
#ifndef ZOLVANE_JOB_HOST_H
#define ZOLVANE_JOB_HOST_H

#include <cstdint>

// Message box types and answers, with the values of their Win32 namesakes.
constexpr unsigned kBoxOk = 0x0;
constexpr unsigned kBoxAbortRetryIgnore = 0x2;
constexpr unsigned kBoxYesNo = 0x4;
constexpr unsigned kBoxIconError = 0x10;
constexpr unsigned kBoxIconQuestion = 0x20;
constexpr unsigned kBoxIconInformation = 0x40;
constexpr unsigned kBoxDefaultButton2 = 0x100;
constexpr int kAnswerOk = 1;
constexpr int kAnswerAbort = 3;
constexpr int kAnswerRetry = 4;
constexpr int kAnswerIgnore = 5;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// A job message to the main window: posted (returns at once) or sent (returns once handled).
void HostPostJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam);
void HostSendJobMessage(unsigned message, uintptr_t wparam, intptr_t lparam);

// The progress bar: its range 0..maximum (sent), one step forward (posted), back to 0.
void HostSetProgressRange(int maximum);
void HostStepProgress();
void HostResetProgress();

// The status line (window thread).
void HostSetStatusLine(const char* text);

// A message box owned by the main window; returns the answer (kAnswerOk, kAnswerYes, ...).
int HostMessageBox(const char* text, const char* caption, unsigned type);

// The default beep.
void HostBeep();

// The window's idle (1) or busy (0) look.
void HostSetIdleState(int idle);

// A directory or file the walk left out, named for the user by its full path. Skipped: not an
// error (not a regular file, a link met in place), reason in words. Failed: counted as a file
// error, error_number as the log has it. zolvane-cli writes a line on stderr; the window shows
// nothing here (failures reach it through the log and the questions).
void HostNoteSkipped(const char* path, const char* reason);
void HostNoteFailed(const char* path, int error_number);

// A page the processing pass went through, by its full path, with the URLs converted in it (0: its
// text was left as it was), and whether its previous result in the redirection tree was kept as
// its .bak. zolvane-cli names it with --verbose and counts the backups; the window shows nothing
// here.
void HostNotePageDone(const char* path, int64_t url_count, bool previous_kept);
// A page a restore gave its backup's text back (or, in a preview, would give); named with
// --verbose as the other pages are.
void HostNotePageRestored(const char* path);
// The link report could not be written or checked, with the errno value of why; told before the
// box that says so, for a front end that words the reason itself.
void HostNoteReportError(int error_number);

#endif
