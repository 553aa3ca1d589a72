// job_run.h: the start of a run on the window thread, whose worker ends it by posting
// WM_JOB_FINISHED with the run's results (job/run_results.h).
#ifndef ZOLVANE_JOB_JOB_RUN_H
#define ZOLVANE_JOB_JOB_RUN_H

#include <cstdint>
#include <cstddef>

#include "job/run_request.h"

// Starts the worker on the request's inputs, with the request's reader for the settings. The run
// comes as one value, so that what a run reads shows in its signature and the job reads no
// settings store of its own.
// 0 when the worker has been started, 1 when it could not be.
int StartJob(const RunRequest& request);
// What a restore of the request would do, counted on the calling thread before it is started (the
// window's question, a preview of a restore): nothing on disk changes and nobody is asked.
struct RestoreCounts {
  int32_t pages_restorable = 0;  // still their backup's conversion
  int32_t pages_left = 0;        // with a backup that is not their conversion
  bool unread = false;           // some page or folder could not be looked at (each was named)
};
enum RestoreCountResult {
  kRestoreCountDone = 0,
  kRestoreCountRefused = 1,      // a run is going on, or an input does not fit or cannot be entered
  kRestoreCountRedirecting = 2,  // results are redirected: a restore works in place only
};
// The current directory is the same afterwards. A RestoreCountResult.
int CountRestorablePages(const RunRequest& request, RestoreCounts& counts);
#endif
