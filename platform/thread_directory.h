// thread_directory.h: inside the platform layer only: the calling thread's own directory
// (PlatUseThreadDirectory), which the file functions of both implementations take names against.
#ifndef ZOLVANE_PLATFORM_THREAD_DIRECTORY_H
#define ZOLVANE_PLATFORM_THREAD_DIRECTORY_H

#include <cstddef>

#include "platform/platform.h"

// A name as the system is to be handed it: the caller's own, or joined to the thread directory as
// a full path of kPlatThreadPathMax characters at most, which the system's calls take whole.
// path points either at the caller's text or at joined, so the record is never copied.
struct ThreadName {
  const char* path;
  char joined[kPlatThreadPathMax + 1];
};

// Takes name against the calling thread's directory; the caller's own name where the thread has
// none, or the name is empty or absolute (on Windows also another drive's "X:name"; a name
// beginning with one separator is taken on the root of the thread directory's drive). 0, or
// ENAMETOOLONG when the joined path would be longer than kPlatThreadPathMax.
int TakeThreadName(const char* name, ThreadName* taken);

// The calling thread's directory with its separator at the end, or nullptr where it works in the
// process's current directory.
const char* ThreadDirectory();

// The thread's directory, or "." where it has none: what to list, look at or ask about.
const char* ThreadDirectoryOrDot();

// Makes the directory full_path names (absolute, not necessarily resolved) the calling thread's
// own, resolved as a change of the current directory would resolve it; 0, or the errno value of
// the failure, the thread's directory then unchanged.
int EnterThreadDirectory(const char* full_path);

// Back to the process's current directory.
void LeaveThreadDirectory();

#ifdef _WIN32
// Makes drive (1 = a:) the thread's: its directory stays where it is on that drive, else it
// becomes the process's current directory of that drive. 0, or the errno value of the failure.
int EnterThreadDrive(int drive);

bool IsPathSeparator(char c);
#endif

#endif
