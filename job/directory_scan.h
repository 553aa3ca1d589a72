// directory_scan.h: the two-pass walk of the tree below the starting directory.
#ifndef ZOLVANE_JOB_DIRECTORY_SCAN_H
#define ZOLVANE_JOB_DIRECTORY_SCAN_H

#include <cstddef>
#include <cstdint>

#include "engine/link_forms.h"
#include "engine/output_placement.h"
#include "platform/platform.h"

enum ScanResult { kScanDone = 0, kScanFailed = 1, kScanStopped = 2, kScanFileErrors = 3 };

class LinkReport;

// counter: the counting pass's counter (files_found), or nullptr for the processing pass. report:
// the run's link report, which the processing pass gives its converted pages' links to; nullptr
// when the run has none.
ScanResult ScanDirectory(int32_t* counter, LinkReport* report = nullptr);
// The walk's "Out of memory" box for memory that ran out while it went on, which the run also
// shows when memory runs out elsewhere.
void ShowWalkOutOfMemory();
// out gets dir without its first (length of web_root_dir - 1) characters; the caller lower-cases.
void StripWebRoot(const char* dir, char* out);
// Makes path current, cutting and entering its drive prefix first; 0 on success, 1 on failure.
int EnterDirectory(char* path);

// The walk's position, which only the walk changes. The current directory: the directory being
// walked, without drive prefix, ending in the file system's separator. The relative and tree
// forms: the same directory below the web root as a page is handed it (see PageContext).
const char* WalkCurrentDir();
const char* WalkRelativeDir();
const char* WalkTreeDir();
// Puts the walk at dir (a directory ending in the separator) and enters it as EnterDirectory
// does; 0 on success, 1 when it does not fit or cannot be entered.
int StartWalkAt(const char* dir);
// The relative and tree forms for the current directory (StripWebRoot, then each in its own
// form); false, with both left as they were, when the relative form of it does not fit.
bool UpdateRelativeDir();

// The link forms every page of the run is converted with; set before the run's worker starts.
void UseLinkForms(const LinkForms& forms);
// Gives back the room the run's listings of the copy took (UseLinkForms makes them anew).
void ForgetCopyFiles();

// What the processing pass does with each page: converts it, restores it from its backup, or only
// counts what a restore would do (nothing on disk changes, and nobody is asked); set before the
// walk starts.
enum WalkMode { kWalkConvert = 0, kWalkRestore = 1, kWalkRestoreCount = 2 };
void UseWalkMode(WalkMode mode);
// The threads that convert the processing pass's pages (RunRequest::jobs); set before the walk.
void UseJobs(int jobs);
// The texts a restore names a page it leaves with.
extern const char kLeftPageReason[];

// The run's totals gain what ConvertFile counted in one page (see there).
void AddPageCounts(ConvertResult result, int64_t url_count, int64_t byte_count);

// The entry list's allocator (realloc); tests put a failing one in its place.
extern void* (*scan_realloc)(void* block, size_t size);
// The identity of the current directory (PlatCurrentDirectoryId); tests put their own in its place.
extern int (*scan_directory_id)(PlatFileId* id);

#endif
