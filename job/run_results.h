// run_results.h: what a run came to, handed to the front end with the message that ends it.
#ifndef ZOLVANE_JOB_RUN_RESULTS_H
#define ZOLVANE_JOB_RUN_RESULTS_H

#include <cstddef>
#include <vector>

#include "job/job_messages.h"
#include "job/run_values.h"
#include "job/site_guides.h"

// The run's link report: written (to the request's report_path or sink), how many links it lists,
// and how many of them lead to nothing (the "missing" rows; also of a report only checked).
struct ReportResults {
  bool written = false;
  size_t rows = 0;
  size_t missing = 0;
  // False when the links were to be checked and memory ran out for it: missing then tells nothing.
  bool checked = true;
  // The errno value of the report that could not be written; 0 when it was, or none was asked for.
  int error = 0;
};

// The worker fills these in and posts them with WM_JOB_FINISHED as its last act; from then on
// they are the front end's to read, until the next StartJob.
struct RunResults {
  FinishReason reason = kFinishFailed;  // how it ended
  JobStatistics counts;
  ReportResults report;
  // The pages and directories passed over after an error.
  size_t entries_failed = 0;
  // The hosts that look like the site's, with their links that name files of the copy (the
  // count of links in the extended forms is in counts).
  std::vector<LookalikeHost> lookalike_hosts;
};

// The results a WM_JOB_FINISHED message carries.
// The results a WM_JOB_FINISHED message carries; empty ones for a message that carries none.
inline const RunResults& ResultsOf(const JobMessage& finished) {
  static const RunResults kNone;
  return finished.lparam ? *reinterpret_cast<const RunResults*>(finished.lparam) : kNone;
}

#endif
