// job_state.cpp: what there is one of in a process, because the process runs one job at a time and
// its window thread and worker share it. Every other part of a run is handed around in the run's
// own records (job/run_record.h).
#include "job/job_state.h"

#include "job/run_record.h"

// The window's state (job/window_state.h): written by the window thread only, at Start
// (LaunchJob, StartJob) and at the run's end (job_control.cpp).
PlatThread* worker_thread;
int job_running;
time_t job_start_time;

// The hand-over (job/job_handover.h): StartJob sets it up before the worker starts; then the window
// thread writes stop_state (Stop, answers) and the worker writes decision and operation_error
// before it parks on paused_event.
std::atomic<int> stop_state{0};
int decision;
int operation_error;
PlatEvent* paused_event;
PlatEvent* continue_event;
std::unique_ptr<JobRun>& run_in_hand = *new std::unique_ptr<JobRun>;
