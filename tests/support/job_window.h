// job_window.h: the main window's side of a run, played on the test thread.
// The job's messages queue up for the test thread, which hands them to the handlers as the main
// window does; a sent message holds its worker until the test thread has handled it.
#ifndef ZOLVANE_TESTS_SUPPORT_JOB_WINDOW_H
#define ZOLVANE_TESTS_SUPPORT_JOB_WINDOW_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "job/job_messages.h"
#include "job/run_results.h"

// The test thread becomes the window thread; the scripted host's messages go to the queue.
// Resets the scripted host too.
void OpenJobWindow();
// Lets every worker still held by a sent message go, and takes the hook away.
void CloseJobWindow();

// Called on the test thread right after a message was handled (a sent one's worker still waits).
extern std::function<void(const JobMessage&)> job_window_after;
// The FinishReason that WM_JOB_FINISHED carried, -1 until it was handled.
extern int job_window_finish_reason;
// The results it carried, empty until it was handled.
extern RunResults job_window_results;

// Handles the next message; false when none came within bound_ms.
bool PumpJobMessage(long bound_ms);
// Handles messages until WM_JOB_FINISHED was handled; false when bound_ms passed between messages.
bool PumpUntilFinished(long bound_ms);
// Handles messages until a WM_JOB_STATUS with exactly this text was handled.
bool PumpUntilStatus(const std::string& text, long bound_ms);

// Every text the status line was set to, in order (the worker's and the handlers').
std::vector<std::string> StatusLines();

#endif
