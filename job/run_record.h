// run_record.h: one run from StartJob to its end: the values the walk reads, where its link report
// goes, and where the worker is in it.
#ifndef ZOLVANE_JOB_RUN_RECORD_H
#define ZOLVANE_JOB_RUN_RECORD_H

#include "job/link_report.h"
#include "job/run_values.h"

struct JobRun {
  RunValues values;
  // Where the report goes: a file by its full path (the walk moves the current directory before
  // it is written), a sink, or nowhere.
  LinkReportDestination report_destination;
  // Which pass the worker is in, for the end of a run that memory ran out in.
  bool in_processing_pass = false;
};

#endif
