// files.cpp: files and directories on Win32, through the C runtime and the A functions.
#include <windows.h>
#include <direct.h>
#include <errno.h>
#include <io.h>
#include <string.h>
#include <sys/stat.h>

#include <new>

#include "platform/fault_point.h"
#include "platform/platform.h"
#include "platform/win32/file_information.h"

FILE* PlatOpenFile(const char* name, const char* mode) {
  if (int fault = PlatFaultNext()) {
    errno = fault;
    return nullptr;
  }
  return fopen(name, mode);
}

int PlatSeekFile(FILE* file, long long offset) {
  return _fseeki64(file, offset, SEEK_SET) == 0 ? 0 : errno;
}

int PlatRemoveFile(const char* name) {
  if (int fault = PlatFaultNext()) return fault;
  return remove(name) == 0 ? 0 : errno;
}

int PlatRenameFile(const char* from, const char* to) {
  if (int fault = PlatFaultNext()) return fault;
  return rename(from, to) == 0 ? 0 : errno;
}

bool PlatFileExists(const char* name) {
  if (PlatFaultNext()) return false;
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  FILE* file = fopen(name, "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

bool PlatSameFile(const char* a, const char* b) {
  if (PlatFaultNext()) return false;
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!FileInformationOf(a, &first) || !FileInformationOf(b, &second)) return false;
  return SameIdentity(first, second);
}

int PlatCreateDirectory(const char* path) {
  if (int fault = PlatFaultNext()) {
    SetLastError(static_cast<DWORD>(fault));
    return fault;
  }
  if (CreateDirectoryA(path, nullptr)) {
    SetLastError(0);
    return 0;
  }
  return static_cast<int>(GetLastError());
}

int PlatLastError() { return static_cast<int>(GetLastError()); }

int PlatChangeDirectory(const char* path) {
  if (int fault = PlatFaultNext()) return fault;
  return _chdir(path) == 0 ? 0 : errno;
}

int PlatChangeDrive(int drive) {
  if (int fault = PlatFaultNext()) return fault;
  // The runtime sets no errno here: a drive that cannot be made current is not there.
  return _chdrive(drive) == 0 ? 0 : ENOENT;
}

int PlatCurrentDirectory(char* out, size_t out_size) {
  if (int fault = PlatFaultNext()) return fault;
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(out_size), out);
  if (length == 0) return EIO;
  return length >= out_size ? ERANGE : 0;
}

size_t PlatFullPath(const char* name, char* out, size_t out_size) {
  if (PlatFaultNext()) return 0;
  return GetFullPathNameA(name, static_cast<DWORD>(out_size), out, nullptr);
}

struct PlatListing {
  HANDLE handle;
  int error;  // errno of a failed read, 0 while the listing goes well
};

namespace {
// A listing's system error in the errno numbering the log and the messages use; 0 for the end.
int ListingErrno(DWORD code) {
  switch (code) {
    case ERROR_NO_MORE_FILES:
    case ERROR_FILE_NOT_FOUND:
      return 0;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

PlatEntryType TypeOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DEVICE) return kPlatEntryOther;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kPlatEntryDirectory : kPlatEntryFile;
}

// Every directory reparse point (junction, mount point, link) leads elsewhere; of the files only a
// symbolic link does, the others (deduplicated, cloud placeholders) are files to their user.
bool LeadsElsewhere(const WIN32_FIND_DATAA& found) {
  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

// What a link points to, followed to its end.
PlatEntryType TargetOf(const char* name) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileInformationOf(name, &info)) return kPlatEntryOther;
  return TypeOfAttributes(info.dwFileAttributes);
}

void CopyEntry(const WIN32_FIND_DATAA& found, PlatDirEntry* entry) {
  strncpy(entry->name, found.cFileName, sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = '\0';
  if (LeadsElsewhere(found)) {
    entry->type = kPlatEntryLink;
    entry->target = TargetOf(entry->name);
  } else {
    entry->type = TypeOfAttributes(found.dwFileAttributes);
    entry->target = entry->type;
  }
  entry->is_directory = entry->type == kPlatEntryDirectory;
}
}  // namespace

PlatListing* PlatListFirst(PlatDirEntry* entry, int* error) {
  if (error) *error = 0;
  if (int fault = PlatFaultNext()) {
    if (error) *error = fault;
    return nullptr;
  }
  WIN32_FIND_DATAA found;
  HANDLE handle = FindFirstFileA("*.*", &found);
  if (handle == INVALID_HANDLE_VALUE) {
    if (error) *error = ListingErrno(GetLastError());
    return nullptr;
  }
  auto* listing = new (std::nothrow) PlatListing{handle, 0};
  if (!listing) {
    FindClose(handle);
    if (error) *error = ENOMEM;
    return nullptr;
  }
  CopyEntry(found, entry);
  return listing;
}

bool PlatListNext(PlatListing* listing, PlatDirEntry* entry) {
  // A failed read ends the listing; its close reports the error.
  if (int fault = PlatFaultNext()) {
    listing->error = fault;
    return false;
  }
  WIN32_FIND_DATAA found;
  if (!FindNextFileA(listing->handle, &found)) {
    listing->error = ListingErrno(GetLastError());
    return false;
  }
  CopyEntry(found, entry);
  return true;
}

int PlatListClose(PlatListing* listing) {
  if (!listing) return 0;
  int fault = PlatFaultNext();
  int error = listing->error;
  FindClose(listing->handle);
  delete listing;
  return error != 0 ? error : fault;
}

int PlatCurrentDirectoryId(PlatFileId* id) {
  if (int fault = PlatFaultNext()) return fault;
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileInformationOf(".", &info)) {
    int error = ListingErrno(GetLastError());
    return error != 0 ? error : ENOENT;
  }
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}
