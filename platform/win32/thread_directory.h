// thread_directory.h: the calling thread's own directory on Win32, which the file functions take
// relative names against (PlatUseThreadDirectory).
#ifndef ZOLVANE_PLATFORM_WIN32_THREAD_DIRECTORY_H
#define ZOLVANE_PLATFORM_WIN32_THREAD_DIRECTORY_H

#include <cstddef>

#include "platform/platform.h"

// A name as the system is to be handed it: the caller's own, or joined to the thread directory as
// a full path that the ANSI calls take whole (below MAX_PATH). path points either at the caller's
// text or at joined, so the record is never copied.
struct ThreadName {
  const char* path;
  char joined[kPlatThreadPathMax + 1];
};

// Takes name against the calling thread's directory; the caller's own name where the thread has
// none, or the name is empty or absolute ("X:\...", "\\server\...", or another drive's "X:name").
// A name beginning with one separator is taken on the root of the thread directory's drive.
// 0, or ENAMETOOLONG when the joined path would be MAX_PATH long or longer.
int TakeThreadName(const char* name, ThreadName* taken);

// The calling thread's directory with its separator at the end, or nullptr where it works in the
// process's current directory.
const char* ThreadDirectory();

// The thread's directory, or "." where it has none: what to ask about.
const char* ThreadDirectoryOrDot();

// Makes the directory full_path names the calling thread's own, resolved as SetCurrentDirectoryA
// would resolve it; 0, or the errno value of the failure, the thread's directory then unchanged.
int EnterThreadDirectory(const char* full_path);

// Makes drive (1 = a:) the thread's: its directory stays where it is on that drive, else it
// becomes the process's current directory of that drive. 0, or the errno value of the failure.
int EnterThreadDrive(int drive);

// Back to the process's current directory.
void LeaveThreadDirectory();

bool IsPathSeparator(char c);

#endif
