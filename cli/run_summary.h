// run_summary.h: what a run did, counted from the job's per-page notes, and the summary lines
// zolvane-cli prints on standard output at the end.
#ifndef ZOLVANE_CLI_RUN_SUMMARY_H
#define ZOLVANE_CLI_RUN_SUMMARY_H

#include <cstdint>
#include <string>
#include <vector>

#include "job/site_guides.h"

struct RunTally {
  long long pages_converted = 0;
  long long pages_unchanged = 0;
  long long pages_failed = 0;    // passed over after a failure (these make exit status 4)
  long long folders_failed = 0;  // directories the walk could not read
  long long backups = 0;
};

// Where the results of a run go, which decides where its backups are.
struct ResultsPlace {
  bool make_baks = false;
  std::string web_root_dir;   // full path ending in the separator
  std::string redirect_full;  // empty: the pages are replaced in place
  bool restore = false;       // the run gave the pages their backups back
  bool dry_run = false;       // a preview: the counts are what a real run would give
  std::string report_full;    // the link report asked for, or empty
  bool report_on_stdout = false;  // the link report was asked for on standard output
  bool copy_other_files = false;  // redirected with the files not converted copied into the tree
};

// The backup of a page the run went through is the page's own in place, written whenever its
// text changed; with redirection it is the tree copy's, made where a copy was there before, as
// the page's placement told (previous_kept). In a preview, which writes nothing, the copy there
// now is the one the real run would keep, so it is looked for where the copy would go.
bool BackupWritten(const ResultsPlace& place, const std::string& page_full, long long url_count,
                   bool previous_kept);

struct RunFigures {
  int32_t files_found = 0;
  int32_t files_processed = 0;
  int64_t bytes_processed = 0;
  int64_t urls_converted = 0;
  int32_t pages_restored = 0;  // of a restore: given their backup's text back
  int32_t pages_left = 0;      // of a restore: with a backup that is not their conversion
  int32_t backups_replaced = 0;  // backups written in place of one an earlier run had left
  bool report_written = false;  // the link report asked for was written
  int64_t report_rows = 0;      // the links it lists, which lead nowhere
  // How the links write the Base URL's host, when no link writes it as given and some write it in
  // another letter case; empty otherwise.
  std::string other_host_spelling{};
  int32_t files_copied = 0;     // other files copied into the tree (of a preview: to copy)
  int32_t copies_current = 0;   // other files whose copy in the tree was already the same
  int64_t links_in_extended_forms = 0;     // after a classic run
  std::vector<LookalikeHost> lookalike_hosts{};
};

// The summary: the figures line scripts have read all along, then the pages by outcome with the
// backups and, where there were any, how many of them replaced an earlier run's (of a restore:
// the pages restored and left), and where the results are.
std::string SummaryText(const RunFigures& figures, const RunTally& tally, const ResultsPlace& place);

#endif
