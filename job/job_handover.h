// job_handover.h: the hand-over between the window thread and the worker: the stop request, the
// answer to a question, the two events the worker parks and goes on by, and the wake-up of the
// worker's wait on its pages' threads.
#ifndef ZOLVANE_JOB_JOB_HANDOVER_H
#define ZOLVANE_JOB_JOB_HANDOVER_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

struct JobRun;

// stop_state is read by the worker while the window writes it. The worker writes decision and
// operation_error before it posts a question; the window reads them while the worker is parked.
enum StopState { kStopRun = 0, kStopStop = 1, kStopScanDone = 2, kStopRetry = 3 };
extern std::atomic<int> stop_state;
extern int decision;
extern int operation_error;
extern PlatEvent* paused_event;
extern PlatEvent* continue_event;
// The run StartJob built and handed to the worker it started: the window side reads its results
// after the worker has posted its end, and records the failures it passes over in it. It stays
// until the next StartJob replaces it, and is never destroyed: a worker still running as the
// process ends keeps reading its run.
extern std::unique_ptr<JobRun>& run_in_hand;

// Worker side of a question: signal paused_event, wait for continue_event without limit, reset it,
// and return the stop_state the window left.
int AskAndWait();
// A question that names a file: posts message with a copy of text as its wparam and lparam, then
// waits as AskAndWait does. The copy outlives the wait, so text may be the caller's own buffer.
int AskAboutText(unsigned message, const char* text, intptr_t lparam);

// The worker's wait that a stop must cut short (the walk's wait on its page pool): the worker sets
// wake (nullptr: none) for as long as it may wait so; the window's Stop calls WakeForStop after it
// sets stop_state. Setting returns once no call of the previous wake is under way.
void SetStopWake(void (*wake)(void* context), void* context);
void WakeForStop();
// Whether a wake is set: only while a pass's pool runs.
bool StopWakeSet();

#endif
