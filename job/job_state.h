// job_state.h: what there is one of in a process (defined in job_state.cpp): the window's state
// and the hand-over between the window thread and the worker, with the messages and end reasons
// they pass. A run's own values and results are records of the run (job/run_record.h).
#ifndef ZOLVANE_JOB_JOB_STATE_H
#define ZOLVANE_JOB_JOB_STATE_H

#include "job/job_handover.h"
#include "job/job_messages.h"
#include "job/window_state.h"

#endif
