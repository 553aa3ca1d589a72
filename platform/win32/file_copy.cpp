// file_copy.cpp: a file's copy made anew, by the system's own copy (which clones where the file
// system can, and keeps the times and attributes), on Win32.
#include <windows.h>
#include <errno.h>

#include "platform/fault_point.h"
#include "platform/platform.h"
#include "platform/thread_directory.h"
#include "platform/win32/system_errors.h"

int PlatCopyNewFile(const char* from, const char* to) {
  if (int fault = PlatFaultNext()) return fault;
  ThreadName taken_from, taken_to;
  if (int error = TakeThreadName(from, &taken_from)) return error;
  if (int error = TakeThreadName(to, &taken_to)) return error;
  // Fails where anything has the name, a link included, so that nothing is written through one.
  if (CopyFileExA(taken_from.path, taken_to.path, nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS)) return 0;
  const int error = LastErrno();
  // A name that was taken is someone else's file; only a copy begun here is removed.
  if (error != EEXIST) DeleteFileA(taken_to.path);
  return error != 0 ? error : EIO;
}
