// thread_directory.cpp: the calling thread's own directory on POSIX, kept as the resolved path
// that getcwd would give there, and the joining of relative names onto it.
#include "platform/thread_directory.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_calls.h"

namespace {
// Fixed storage rather than a string: nothing to free when the thread ends. Empty (length 0)
// while the thread works in the process's current directory.
thread_local char thread_directory[kPlatThreadPathMax + 1];
thread_local size_t thread_directory_length = 0;
// The directory last handed in, as it was spelt, once it was entered.
thread_local char last_asked[kPlatThreadPathMax + 1];
}  // namespace

int TakeThreadName(const char* name, ThreadName* taken) {
  taken->path = name;
  if (thread_directory_length == 0 || name[0] == '/' || name[0] == '\0') return 0;
  size_t length = strlen(name);
  if (thread_directory_length + length > kPlatThreadPathMax) return ENAMETOOLONG;
  memcpy(taken->joined, thread_directory, thread_directory_length);
  memcpy(taken->joined + thread_directory_length, name, length + 1);
  taken->path = taken->joined;
  return 0;
}

const char* ThreadDirectory() { return thread_directory_length != 0 ? thread_directory : nullptr; }

const char* ThreadDirectoryOrDot() { return thread_directory_length != 0 ? thread_directory : "."; }

int EnterThreadDirectory(const char* full_path) {
  // realpath resolves links and ".." as the kernel does for chdir, and fails as chdir fails on a
  // missing or unreachable component; what it leaves to refuse is a file, and a folder that may
  // not be searched.
  char resolved[PATH_MAX];
  if (!realpath(full_path, resolved)) return errno;
  struct stat info;
  if (stat(resolved, &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (faccessat(AT_FDCWD, resolved, X_OK, AT_EACCESS) != 0) return errno;
  size_t length = strlen(resolved);
  bool root = length == 1;
  // Room for the '/' and for at least one character of a name below it.
  if (length + (root ? 0 : 1) + 1 > kPlatThreadPathMax) return ENAMETOOLONG;
  memcpy(thread_directory, resolved, length);
  if (!root) thread_directory[length++] = '/';
  thread_directory[length] = '\0';
  thread_directory_length = length;
  return 0;
}

void LeaveThreadDirectory() {
  thread_directory_length = 0;
  thread_directory[0] = '\0';
  last_asked[0] = '\0';
}

int OsUseThreadDirectory(const char* directory) {
  // The folder of the thread's last page again, as most pages are: resolved then, and kept.
  if (thread_directory_length != 0 && strcmp(directory, last_asked) == 0) return 0;
  const int entered = EnterThreadDirectory(directory);
  if (entered == 0 && strlen(directory) < sizeof last_asked) {
    strcpy(last_asked, directory);
  } else {
    last_asked[0] = '\0';
  }
  return entered;
}
