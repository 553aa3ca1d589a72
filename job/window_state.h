// window_state.h: what the window side of the job owns: whether a run is going on, when it
// started, and the worker thread it waits for. Written and read on the window thread only.
#ifndef ZOLVANE_JOB_WINDOW_STATE_H
#define ZOLVANE_JOB_WINDOW_STATE_H

#include <ctime>

#include "platform/platform.h"

extern PlatThread* worker_thread;
extern int job_running;
extern time_t job_start_time;

#endif
