// file_information.h: what the Win32 file functions share: the identity of what a name leads to.
#ifndef ZOLVANE_PLATFORM_WIN32_FILE_INFORMATION_H
#define ZOLVANE_PLATFORM_WIN32_FILE_INFORMATION_H

#include <windows.h>

// The information of the file or directory a name leads to; false when it cannot be had.
inline bool FileInformationOf(const char* name, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return known;
}

// One and the same file: the same volume and the same index on it.
inline bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

#endif
