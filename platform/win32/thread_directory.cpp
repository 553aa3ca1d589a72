// thread_directory.cpp: the calling thread's own directory on Win32, kept as the full path that
// GetCurrentDirectoryA would give there, and the joining of names onto it.
#include "platform/thread_directory.h"

#include <windows.h>
#include <ctype.h>
#include <direct.h>
#include <errno.h>
#include <string.h>

#include "platform/os_calls.h"
#include "platform/win32/system_errors.h"

static_assert(kPlatThreadPathMax == MAX_PATH - 1, "a path under a thread directory is one the ANSI calls take");

namespace {
// Fixed storage rather than a string: nothing to free when the thread ends. Length 0 while the
// thread works in the process's current directory. root_length covers "X:" or "\\server\share",
// what a name beginning with one separator is put after.
thread_local char thread_directory[MAX_PATH];
thread_local size_t thread_directory_length = 0;
thread_local size_t thread_root_length = 0;

bool HasDrive(const char* name) { return isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'; }

bool SameDrive(char a, char b) {
  return toupper(static_cast<unsigned char>(a)) == toupper(static_cast<unsigned char>(b));
}

// The length of the root of a full path: "X:", or "\\server\share" (all of it where it has no
// separator after the share).
size_t RootLength(const char* full) {
  if (HasDrive(full)) return 2;
  size_t at = 2;
  for (int part = 0; part < 2; ++part) {
    while (full[at] != '\0' && !IsPathSeparator(full[at])) ++at;
    if (part == 0 && full[at] != '\0') ++at;
  }
  return at;
}
}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

int TakeThreadName(const char* name, ThreadName* taken) {
  taken->path = name;
  if (thread_directory_length == 0 || name[0] == '\0') return 0;
  if (IsPathSeparator(name[0]) && IsPathSeparator(name[1])) return 0;
  size_t base_length = thread_directory_length;
  const char* rest = name;
  if (HasDrive(name)) {
    // "X:\..." is full; another drive's "X:name" keeps the process's current directory of that
    // drive, as it always did; the thread directory's own drive's is the thread directory.
    bool own_drive = HasDrive(thread_directory) && SameDrive(name[0], thread_directory[0]);
    if (IsPathSeparator(name[2]) || !own_drive) return 0;
    rest = name + 2;
  } else if (IsPathSeparator(name[0])) {
    base_length = thread_root_length;
  }
  size_t rest_length = strlen(rest);
  if (base_length + rest_length > kPlatThreadPathMax) return ENAMETOOLONG;
  memcpy(taken->joined, thread_directory, base_length);
  memcpy(taken->joined + base_length, rest, rest_length + 1);
  taken->path = taken->joined;
  return 0;
}

const char* ThreadDirectory() { return thread_directory_length != 0 ? thread_directory : nullptr; }

const char* ThreadDirectoryOrDot() { return thread_directory_length != 0 ? thread_directory : "."; }

int EnterThreadDirectory(const char* full_path) {
  char resolved[MAX_PATH];
  DWORD length = GetFullPathNameA(full_path, sizeof resolved, resolved, nullptr);
  if (length == 0) return LastErrno();
  if (length >= sizeof resolved) return ENAMETOOLONG;
  DWORD attributes = GetFileAttributesA(resolved);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  // A file is refused as the runtime's _chdir refuses it: ERROR_DIRECTORY, which it numbers EINVAL.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return EINVAL;
  bool separated = IsPathSeparator(resolved[length - 1]);
  // Room for the separator and for at least one character of a name below it.
  if (length + (separated ? 0 : 1) + 1 > kPlatThreadPathMax) return ENAMETOOLONG;
  memcpy(thread_directory, resolved, length);
  if (!separated) thread_directory[length++] = '\\';
  thread_directory[length] = '\0';
  thread_directory_length = length;
  thread_root_length = RootLength(thread_directory);
  return 0;
}

int EnterThreadDrive(int drive) {
  const char letter = static_cast<char>('a' + drive - 1);
  if (HasDrive(thread_directory) && SameDrive(thread_directory[0], letter)) return 0;
  // The runtime sets no errno here: a drive without a current directory is not there.
  char current[MAX_PATH];
  if (!_getdcwd(drive, current, sizeof current)) return ENOENT;
  return EnterThreadDirectory(current);
}

void LeaveThreadDirectory() {
  thread_directory_length = 0;
  thread_root_length = 0;
  thread_directory[0] = '\0';
}

int OsUseThreadDirectory(const char* directory) { return EnterThreadDirectory(directory); }
