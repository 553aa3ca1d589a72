// job_control.h: the window's side of a run: Stop, the worker's questions, the end of the run.
#ifndef ZOLVANE_JOB_JOB_CONTROL_H
#define ZOLVANE_JOB_JOB_CONTROL_H

// The window's bounded waits, in milliseconds; tests shorten them.
struct JobWaits {
  long pause_ms = 10000;     // for the worker to park after Stop
  long question_ms = 5000;   // for the worker's signal that goes with a question
  long finish_ms = 10000;    // for the worker's end
};
extern JobWaits job_waits;

struct RunResults;

void OnStopCommand();
void OnFileError(const char* path, int error_number);
void OnOperationFailed(const char* path, const char* format);
void OnJobFinished(int reason, const RunResults& results);

#endif
