// files.cpp: files and directories on Win32, through the C runtime and the A functions.
#include <windows.h>
#include <direct.h>
#include <errno.h>
#include <io.h>
#include <string.h>
#include <sys/stat.h>

#include <new>

#include "platform/platform.h"

FILE* PlatOpenFile(const char* name, const char* mode) { return fopen(name, mode); }

int PlatRemoveFile(const char* name) { return remove(name) == 0 ? 0 : errno; }

int PlatRenameFile(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : errno; }

bool PlatFileExists(const char* name) {
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  FILE* file = fopen(name, "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

namespace {
bool FileIdentity(const char* name, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return known;
}
}  // namespace

bool PlatSameFile(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!FileIdentity(a, &first) || !FileIdentity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

int PlatCreateDirectory(const char* path) {
  if (CreateDirectoryA(path, nullptr)) {
    SetLastError(0);
    return 0;
  }
  return static_cast<int>(GetLastError());
}

int PlatLastError() { return static_cast<int>(GetLastError()); }

int PlatChangeDirectory(const char* path) { return _chdir(path) == 0 ? 0 : errno; }

int PlatChangeDrive(int drive) { return _chdrive(drive) == 0 ? 0 : 1; }

int PlatCurrentDirectory(char* out, size_t out_size) {
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(out_size), out);
  return (length == 0 || length >= out_size) ? 1 : 0;
}

size_t PlatFullPath(const char* name, char* out, size_t out_size) {
  return GetFullPathNameA(name, static_cast<DWORD>(out_size), out, nullptr);
}

struct PlatListing {
  intptr_t handle;
};

namespace {
void CopyEntry(const _finddata_t& found, PlatDirEntry* entry) {
  entry->is_directory = (found.attrib & _A_SUBDIR) != 0;
  strncpy(entry->name, found.name, sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = '\0';
}
}  // namespace

PlatListing* PlatListFirst(PlatDirEntry* entry) {
  _finddata_t found;
  intptr_t handle = _findfirst("*.*", &found);
  if (handle == -1) return nullptr;
  auto* listing = new (std::nothrow) PlatListing{handle};
  if (!listing) {
    _findclose(handle);
    return nullptr;
  }
  CopyEntry(found, entry);
  return listing;
}

bool PlatListNext(PlatListing* listing, PlatDirEntry* entry) {
  _finddata_t found;
  if (_findnext(listing->handle, &found) != 0) return false;
  CopyEntry(found, entry);
  return true;
}

void PlatListClose(PlatListing* listing) {
  if (!listing) return;
  _findclose(listing->handle);
  delete listing;
}
