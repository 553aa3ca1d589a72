// run_record.h: one run from StartJob to its end: the values the walk reads, where its link report
// goes, where the worker is in it, and what it came to.
#ifndef ZOLVANE_JOB_RUN_RECORD_H
#define ZOLVANE_JOB_RUN_RECORD_H

#include <string>

#include "engine/placement/placement_options.h"
#include "job/failed_entries.h"
#include "job/link_report.h"
#include "job/run_results.h"
#include "job/run_values.h"
#include "job/site_guides.h"

struct JobRun {
  RunValues values;
  // The run's link report (off when the request asks for none), and where it goes: a file by its
  // full path (the walk moves the current directory before it is written), a sink, or nowhere.
  LinkReport report;
  LinkReportDestination report_destination;
  // The log the run appends to with logging on: the request's, else the process's.
  std::string log_path;
  // Which pass the worker is in, for the end of a run that memory ran out in.
  bool in_processing_pass = false;
  // What the converted pages hold that other options would convert (none for a restore or a
  // preview); the worker's.
  SiteGuides guides;
  // The pages and directories passed over after an error, for the closing box and the results.
  FailedEntries failed;
  // A preview's record of the directories its pages would have had made.
  PreviewTree preview_tree;
  // The worker's until it posts the run's end, the front end's after.
  RunResults results;
};

#endif
