// system_errors.h: Win32 error codes in the errno numbering that the engine's questions and texts
// expect.
#ifndef ZOLVANE_PLATFORM_WIN32_SYSTEM_ERRORS_H
#define ZOLVANE_PLATFORM_WIN32_SYSTEM_ERRORS_H

#include <windows.h>
#include <errno.h>

// Turns Win32 error codes into errno values, with related codes sharing one: a sharing or lock
// violation reads as EACCES, like denied access. LastErrno feeds it the calling thread's last
// error. A code without a case, even success, becomes EIO, so the result is never 0.
inline int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOSYS;
    default:
      return EIO;
  }
}

// Call it straight after the failure, before another system call replaces the code.
inline int LastErrno() { return ErrnoOf(GetLastError()); }

#endif
