// thread_directory.h: the calling thread's own directory on POSIX, which the file functions take
// relative names against (PlatUseThreadDirectory).
#ifndef ZOLVANE_PLATFORM_POSIX_THREAD_DIRECTORY_H
#define ZOLVANE_PLATFORM_POSIX_THREAD_DIRECTORY_H

#include <cstddef>

#include "platform/platform.h"

// A name as the system is to be handed it: the caller's own, or joined to the thread directory.
// path points either at the caller's text or at joined, so the record is never copied.
struct ThreadName {
  const char* path;
  char joined[kPlatThreadPathMax + 1];
};

// Takes name against the calling thread's directory; the caller's own name where the thread has
// none, or the name is absolute or empty. 0, or ENAMETOOLONG when the joined path would not fit.
int TakeThreadName(const char* name, ThreadName* taken);

// The calling thread's directory with its '/' at the end, or nullptr where it works in the
// process's current directory.
const char* ThreadDirectory();

// The thread's directory, or "." where it has none: what to list, stat or ask about.
const char* ThreadDirectoryOrDot();

// Makes the directory full_path leads to (absolute, not necessarily resolved) the calling thread's
// own, as chdir would enter it; 0, or the errno value of the failure, the thread's directory then
// unchanged.
int EnterThreadDirectory(const char* full_path);

// Back to the process's current directory.
void LeaveThreadDirectory();

#endif
