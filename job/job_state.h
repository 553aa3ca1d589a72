// job_state.h: the shared state of one run, gathered from its owners' headers: the run's values
// and statistics, the messages and end reasons, the hand-over between the threads, and what the
// window side owns.
#ifndef ZOLVANE_JOB_JOB_STATE_H
#define ZOLVANE_JOB_JOB_STATE_H

#include "job/job_handover.h"
#include "job/job_messages.h"
#include "job/run_values.h"
#include "job/window_state.h"

#endif
