// job_state.cpp: the single instance of the job's shared state, and the worker's side of a question.
#include "job/job_state.h"

JobSettings job_settings;
JobStatistics job_statistics;
std::atomic<int> stop_state{0};
int decision;
int operation_error;
PlatEvent* paused_event;
PlatEvent* continue_event;
PlatThread* worker_thread;
int job_running;
time_t job_start_time;

int AskAndWait() {
  PlatSetEvent(paused_event);
  PlatWaitEvent(continue_event, kPlatInfinite);
  PlatResetEvent(continue_event);
  return stop_state.load();
}
