// run_values.h: the values of one run and its statistics. StartJob writes the values before the
// worker starts and the worker only reads them; the statistics are the worker's until it has
// posted the end of the run, and the window reads them after that.
#ifndef ZOLVANE_JOB_RUN_VALUES_H
#define ZOLVANE_JOB_RUN_VALUES_H

#include <cstdint>

// Capacities of the job's texts, terminator included.
constexpr int kFilterSize = 254;
constexpr int kDirSize = 256;
constexpr int kBaseUrlSize = 128;

struct JobSettings {
  char filter[kFilterSize];
  char web_root_dir[kDirSize];   // full path ending in a separator
  char starting_dir[kDirSize];   // full path ending in a separator, at or below web_root_dir
  char base_url[kBaseUrlSize];   // as typed, never lower-cased
  const char* base_url_path;     // the first '/' of base_url, or nullptr
  char scan_subdirs[2];          // "y" or "n"
};

// Byte and URL sums are 64-bit: a large site copy passes 2 GiB, and a 32-bit sum would wrap.
struct JobStatistics {
  int32_t files_found;
  int32_t files_processed;
  int64_t bytes_processed;
  int64_t urls_converted;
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

extern JobSettings job_settings;
extern JobStatistics job_statistics;

#endif
