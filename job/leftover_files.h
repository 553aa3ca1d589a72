// leftover_files.h: the working files an interrupted run left beside the pages of a folder. One
// that is byte for byte a page of the folder or a page's backup is never the only copy of a text
// and goes; any other stays, and keeps the folder's pages from being converted.
#ifndef ZOLVANE_JOB_LEFTOVER_FILES_H
#define ZOLVANE_JOB_LEFTOVER_FILES_H

#include <cstddef>
#include <functional>

#include "platform/platform.h"

struct LeftoverLook {
  // A working file of a converted text stays (one of any name keeps the pages from being converted
  // in place), and the error that names the first of them.
  bool converted_text_left = false;
  int error = 0;
  // A working file of any kind stays.
  bool any_left = false;
};

// Looks at the working files among the count entries listed of the current directory. A regular
// file among them with the bytes of a listed regular file that is_copy accepts is removed (unless
// dry_run, which only says so) and told to note with that file's name.
LeftoverLook ClearLeftovers(const PlatDirEntry* entries, size_t count,
                            const std::function<bool(const PlatDirEntry& entry)>& is_copy, bool dry_run,
                            const std::function<void(const char* leftover, const char* same_as, bool dry_run)>& note);

#endif
