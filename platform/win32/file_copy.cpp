// file_copy.cpp: a file's copy made anew, by the system's own copy (which clones where the file
// system can, and keeps the times and attributes), on Win32.
#include <windows.h>
#include <errno.h>

#include "platform/os_calls.h"
#include "platform/platform.h"
#include "platform/win32/system_errors.h"

int OsCopyNewFile(const char* from, const char* to) {
  // Fails where anything has the name, a link included, so that nothing is written through one.
  if (CopyFileExA(from, to, nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS)) return 0;
  const int error = LastErrno();
  // A name that was taken is someone else's file; only a copy begun here is removed.
  if (error != EEXIST) DeleteFileA(to);
  return error != 0 ? error : EIO;
}
