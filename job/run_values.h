// run_values.h: the values of one run and its statistics. StartJob builds the values from the
// request before the worker starts, and the worker only reads them; the statistics are the
// worker's until it has posted the end of the run, and the front end reads them after that.
#ifndef ZOLVANE_JOB_RUN_VALUES_H
#define ZOLVANE_JOB_RUN_VALUES_H

#include <cstdint>
#include <cstring>

#include "engine/link_forms.h"
#include "job/run_request.h"

// Capacities of the job's texts, terminator included.
constexpr int kFilterSize = 254;
constexpr int kDirSize = 256;
constexpr int kBaseUrlSize = 128;

// The request's texts in the fields the walk and the conversion read.
struct RunTexts {
  char filter[kFilterSize] = {};
  char web_root_dir[kDirSize] = {};   // full path ending in a separator
  char starting_dir[kDirSize] = {};   // full path ending in a separator, at or below web_root_dir
  char base_url[kBaseUrlSize] = {};   // as typed, never lower-cased
  bool include_subdirs = true;
  // The first '/' of base_url, or nullptr; found where it is asked for, so that a copy of the
  // texts never points into the texts it was copied from.
  const char* BaseUrlPath() const { return strchr(base_url, '/'); }
};

// What the processing pass does with each page: converts it, restores it from its backup, or only
// counts what a restore would do (nothing on disk changes, and nobody is asked).
enum WalkMode { kWalkConvert = 0, kWalkRestore = 1, kWalkRestoreCount = 2 };

// A preview writes nothing; with a diff sink it also hands over the diff of every page that would
// change, one call a page, on the worker thread.
struct RunPreview {
  bool on = false;
  DiffSink diff_sink = nullptr;
  void* diff_context = nullptr;
};

// Everything the walk and the conversion of one run read, fixed before the walk starts.
struct RunValues {
  RunTexts texts;
  LinkForms link_forms;
  WalkMode walk_mode = kWalkConvert;
  // The threads that convert the processing pass's pages: 1 converts them on the walk's own.
  int threads = 1;
  RunPreview preview;
};

// The request's texts into texts; false, with texts as they were, when one would not fit (a text
// that would not fit is refused rather than cut: a cut directory is another directory).
bool RunTextsFor(const RunRequest& request, RunTexts* texts);

// Byte and URL sums are 64-bit: a large site copy passes 2 GiB, and a 32-bit sum would wrap.
struct JobStatistics {
  int32_t files_found = 0;
  int32_t files_processed = 0;
  int64_t bytes_processed = 0;
  int64_t urls_converted = 0;
  // A restore's pages: given their backup's text back, and left as they are with a backup that
  // is not their conversion (edited since, or another text).
  int32_t pages_restored = 0;
  int32_t pages_left = 0;
  // Backups this run wrote in place of a backup an earlier run had left (the page converted again).
  int32_t backups_replaced = 0;
  // Links of the site that the classic pass leaves, in forms the extended link forms convert
  // (https://, single-quoted or unquoted values, srcset, url()); counted after a classic run.
  int64_t links_in_extended_forms = 0;
  // Redirected with the other files copied: files this run copied into the tree, and files whose
  // copy there was already the same (size and modification time) and was left.
  int32_t files_copied = 0;
  int32_t copies_current = 0;
};

#endif
