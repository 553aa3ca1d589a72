// directory_scan.h: the two-pass walk of the tree below the starting directory.
#ifndef ZOLVANE_JOB_DIRECTORY_SCAN_H
#define ZOLVANE_JOB_DIRECTORY_SCAN_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/output_placement.h"
#include "engine/pass_helpers.h"
#include "job/copy_files.h"
#include "job/failed_entries.h"
#include "job/folder_names.h"
#include "job/page_pool.h"
#include "job/run_values.h"
#include "job/site_guides.h"
#include "job/tree_folder_facts.h"
#include "platform/platform.h"

enum ScanResult { kScanDone = 0, kScanFailed = 1, kScanStopped = 2, kScanFileErrors = 3 };

// One walk of a run: what it reads of the run, where it is, and what it keeps from entry to entry.
// Only the walk's own thread changes it; the pool's threads read the run's parts of it (texts,
// link forms, copy files, pass helpers) through the pages they are handed.
struct Walk {
  // The copy's files that the extended forms fit links to are listed anew for each walk, so that
  // each run reads the listings and canonical links of the copy as it is then.
  Walk(const RunValues& run, JobStatistics& statistics);
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  const RunValues& run;
  JobStatistics& statistics;
  // The run's guides, which look at the pages' converted texts; none for a walk without them.
  SiteGuides* guides = nullptr;
  // The run's entries passed over after an error; none for a walk that keeps no such list.
  FailedEntries* failed = nullptr;
  // The run's link report, which the processing pass gives its converted pages' links to; none
  // when the run has none, and in the counting pass.
  LinkReport* report = nullptr;
  // The run's record of what a preview's pages would have had made; none for a walk without it.
  PreviewTree* preview_tree = nullptr;
  // The run's texts as the walk uses them: EnterDirectory cuts their drive prefix.
  RunTexts texts;

  // The position. current_dir: the directory being walked, without drive prefix, ending in the
  // file system's separator. relative_dir and tree_dir: current_dir below the web root in the two
  // forms a page is handed (see PageContext).
  char current_dir[kDirSize] = {};
  char relative_dir[kDirSize] = {};
  char tree_dir[kDirSize] = {};

  std::unique_ptr<CopyFiles> copy_files;
  // The processing pass's pool of threads while it has one (ScanDirectory makes and ends it):
  // the walk's steps hand it pages and serve it at their checkpoints.
  PagePool* pool = nullptr;
  // The pool's threads that a long page's pass may take beside its own (none without a pool).
  PassHelpers pass_helpers;
  // The pages of the processing pass that were file errors; the walk's result says so at its end.
  int page_file_errors = 0;
  // The current directory's listing showed a working file of the conversion (of any thread) that
  // stays, and the error that names it.
  bool working_file_here = false;
  int working_file_error = 0;
  // A preview: every working file the listing showed is a copy the real run removes.
  bool leftovers_removable = false;
  // What the current directory's listing says is not there, for its pages in place.
  FolderNames folder_names;
  // errno of the last failed EnterDirectory, for the log line of a directory that was skipped.
  int enter_error = 0;
  // The directories this pass has walked, by identity: one reached again by another path (a bind
  // mount, a hard-linked directory) is walked once.
  std::set<std::pair<unsigned long long, unsigned long long>> walked_directories;
  // The redirection tree's folders of the pages, learnt once for each folder.
  TreeFolderMemory tree_folders;
  // The current directory's full path, asked of the system once for each directory entered.
  std::string directory_known_for;
  std::string directory;
  // The walk's own page's results, kept from page to page: its converted text's room is reused.
  PageDone kept_done;
};

// counter: the counting pass's counter (files_found), or nullptr for the processing pass.
ScanResult ScanDirectory(Walk& walk, int32_t* counter);
// The walk's "Out of memory" box for memory that ran out while it went on, which the run also
// shows when memory runs out elsewhere.
void ShowWalkOutOfMemory();
// out gets dir without its first (length of the walk's web_root_dir - 1) characters; the caller
// lower-cases.
void StripWebRoot(const Walk& walk, const char* dir, char* out);
// Makes path current, cutting and entering its drive prefix first; 0 on success, 1 on failure.
int EnterDirectory(Walk& walk, char* path);

// Puts the walk at dir (a directory ending in the separator) and enters it as EnterDirectory
// does; 0 on success, 1 when it does not fit or cannot be entered.
int StartWalkAt(Walk& walk, const char* dir);
// The start of a run's walk: at the starting directory, with the web root's drive prefix cut as
// the starting directory's is.
int StartWalk(Walk& walk);
// The relative and tree forms for the current directory (StripWebRoot, then each in its own
// form); false, with both left as they were, when the relative form of it does not fit.
bool UpdateRelativeDir(Walk& walk);

// The texts a restore names a page it leaves with.
extern const char kLeftPageReason[];

// The run's totals gain what ConvertFile counted in one page (see there).
void AddPageCounts(JobStatistics& statistics, ConvertResult result, int64_t url_count, int64_t byte_count);

// The entry list's allocator (realloc); tests put a failing one in its place.
extern void* (*scan_realloc)(void* block, size_t size);
// The identity of the current directory (PlatCurrentDirectoryId); tests put their own in its place.
extern int (*scan_directory_id)(PlatFileId* id);

#endif
