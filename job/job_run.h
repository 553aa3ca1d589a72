// job_run.h: the start of a run on the window thread and the worker thread's routine.
#ifndef ZOLVANE_JOB_JOB_RUN_H
#define ZOLVANE_JOB_JOB_RUN_H

// 0 when the worker has been started, 1 when it could not be.
int StartJob(const char* filter, const char* web_root_dir, const char* starting_dir, const char* base_url,
             int include_subdirs);
// The worker's routine; returns a WorkerResult.
int RunJob();

#endif
