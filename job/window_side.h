// window_side.h: the window side of a run, one for every front end: the launch of a run and the
// handling of the job's messages. What differs between front ends is handed in as a table.
#ifndef ZOLVANE_JOB_WINDOW_SIDE_H
#define ZOLVANE_JOB_WINDOW_SIDE_H

#include <cstdint>

#include "job/job_messages.h"
#include "job/run_request.h"

// A front end's own part in the handling of a job message; any entry may be null.
struct JobFrontEnd {
  // Shows a WM_JOB_STATUS text; null: the text is read and set with HostSetStatusLine.
  void (*show_status)(uintptr_t text);
  // Called right before and right after the window-side handler of every message.
  void (*before)(const JobMessage& message);
  void (*after)(const JobMessage& message);
};

// Hands one job message to its window-side handler (job/job_control.h); true for
// WM_JOB_FINISHED, the run's last message.
bool HandleJobMessage(const JobMessage& message, const JobFrontEnd& front_end);

// The window's Start once its checks have passed: the start time, the running flag and the busy
// look, then StartJob. A run that cannot start is told in a box and the look goes back to idle.
// 0 when the worker runs, 1 when it does not.
int LaunchJob(const RunRequest& request);

#endif
