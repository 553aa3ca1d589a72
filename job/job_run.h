// job_run.h: the start of a run on the window thread and the worker thread's routine.
#ifndef ZOLVANE_JOB_JOB_RUN_H
#define ZOLVANE_JOB_JOB_RUN_H

#include <cstddef>

#include "job/run_request.h"

// Starts the worker on the request's inputs, with the request's reader for the settings. The run
// comes as one value where StartJob used to take five positional arguments (filter, web root,
// starting directory, Base URL, include subdirectories): a deliberate change of its interface, so
// that what a run reads shows in its signature and the job reads no settings store of its own.
// 0 when the worker has been started, 1 when it could not be.
int StartJob(const RunRequest& request);
// The last run's link report, for the front ends' summaries: written (to the request's
// report_path) and how many links it lists. Set by the worker before its end is posted.
extern size_t link_report_rows;
extern bool link_report_written;
// The worker's routine; returns a WorkerResult.
int RunJob();

#endif
