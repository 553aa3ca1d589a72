// read_only.h: Windows refuses to delete a read-only file or to replace one by another; the steps
// of a run that remove or replace its own files (a page's older backup, a page on restore, a
// working file) clear the attribute first and put it back where the step does not happen.
#ifndef ZOLVANE_PLATFORM_WIN32_READ_ONLY_H
#define ZOLVANE_PLATFORM_WIN32_READ_ONLY_H

#include <windows.h>

// The attributes of a read-only file at path, with the read-only one cleared; 0 (nothing changed)
// when path is not a read-only file or the attribute cannot be cleared.
inline DWORD ClearReadOnly(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !(attributes & FILE_ATTRIBUTE_READONLY))
    return 0;
  return SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) ? attributes : 0;
}

// Puts back what ClearReadOnly took away (attributes as it returned them; 0 does nothing).
inline void RestoreReadOnly(const char* path, DWORD attributes) {
  if (attributes != 0) SetFileAttributesA(path, attributes);
}

// Adds the read-only attribute to the file at path.
inline void MarkReadOnly(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesA(path, (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_READONLY);
}

#endif
