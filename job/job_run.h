// job_run.h: the start of a run on the window thread and the worker thread's routine.
#ifndef ZOLVANE_JOB_JOB_RUN_H
#define ZOLVANE_JOB_JOB_RUN_H

#include <cstdint>
#include <cstddef>

#include <vector>

#include "job/run_request.h"
#include "job/site_guides.h"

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
// The last run's link report, for the front ends' summaries: written (to the request's
// report_path or sink), how many links it lists, and how many of them lead to nothing (the
// "missing" rows; also of a report only checked). Set by the worker before its end is posted.
extern size_t link_report_rows;
extern bool link_report_written;
extern size_t link_report_missing;
// False when the links were to be checked and memory ran out for it: link_report_missing then
// tells nothing.
extern bool link_report_checked;
// The errno value of the report that could not be written; 0 when it was, or none was asked for.
extern int link_report_error;
// The last run's hosts that look like the site's, with their links that name files of the copy;
// set by the worker before its end is posted (the count of links in the extended forms is in
// JobStatistics).
extern std::vector<LookalikeHost> lookalike_hosts;

#endif
