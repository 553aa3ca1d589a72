// files.cpp: the system calls on files, directories and listings on Win32, through the C runtime
// and the A functions.
#include <windows.h>
#include <direct.h>
#include <errno.h>
#include <io.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "platform/os_calls.h"
#include "platform/platform.h"
#include "platform/win32/file_information.h"
#include "platform/win32/read_only.h"
#include "platform/win32/system_errors.h"
#include "platform/thread_directory.h"

bool OsIsFullPath(const char* name) {
  return (name[0] != '\0' && name[1] == ':' && IsPathSeparator(name[2])) ||
         (IsPathSeparator(name[0]) && IsPathSeparator(name[1]));
}

FILE* OsOpenFile(const char* path, const char* mode) { return fopen(path, mode); }

int PlatSeekFile(FILE* file, long long offset) {
  return _fseeki64(file, offset, SEEK_SET) == 0 ? 0 : errno;
}

long long PlatWritingOffset(FILE* file) {
  const int descriptor = _fileno(file);
  if (descriptor < 0 || _get_osfhandle(descriptor) == -1) return -1;
  return _ftelli64(file);
}

int OsWriteAt(FILE* file, const void* data, size_t length, long long offset, size_t* written) {
  const int descriptor = _fileno(file);
  const intptr_t os_handle = descriptor < 0 ? -1 : _get_osfhandle(descriptor);
  if (os_handle == -1) return EBADF;
  const HANDLE handle = reinterpret_cast<HANDLE>(os_handle);
  const char* from = static_cast<const char*>(data);
  while (*written < length) {
    // One call writes at most a DWORD's count; a gigabyte at a time stays well within it.
    const size_t left = length - *written;
    const DWORD part = left > (size_t{1} << 30) ? static_cast<DWORD>(1u << 30) : static_cast<DWORD>(left);
    const unsigned long long at = static_cast<unsigned long long>(offset) + *written;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at & 0xFFFFFFFFull);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD wrote = 0;
    if (!WriteFile(handle, from + *written, part, &wrote, &place)) return ErrnoOf(GetLastError());
    if (wrote == 0) return EIO;
    *written += wrote;
  }
  return 0;
}

int OsRemoveFile(const char* path) {
  if (remove(path) == 0) return 0;
  int error = errno;
  // A read-only file is refused: without the attribute it goes; where it still cannot, it keeps it.
  if (error != EACCES) return error;
  const DWORD cleared = ClearReadOnly(path);
  if (cleared == 0) return error;
  if (remove(path) == 0) return 0;
  error = errno;
  RestoreReadOnly(path, cleared);
  return error;
}

int OsRenameFile(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : errno; }

bool OsFileExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

bool OsSameFile(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!FileInformationOf(a, &first) || !FileInformationOf(b, &second)) return false;
  return SameIdentity(first, second);
}

int OsKeepLastError(int code) {
  SetLastError(static_cast<DWORD>(code));
  return code;
}

int OsCreateDirectory(const char* path) {
  if (CreateDirectoryA(path, nullptr)) {
    SetLastError(0);
    return 0;
  }
  return static_cast<int>(GetLastError());
}

int PlatLastError() { return static_cast<int>(GetLastError()); }

int OsChangeDirectory(const char* path) { return _chdir(path) == 0 ? 0 : errno; }

// The system is asked for the current directory each time: nothing is kept to forget.
void PlatDirectoryChangedElsewhere() {}

int OsChangeDrive(int drive) {
  if (ThreadDirectory()) return EnterThreadDrive(drive);
  // The runtime sets no errno here: a drive that cannot be made current is not there.
  return _chdrive(drive) == 0 ? 0 : ENOENT;
}

int OsCurrentDirectory(char* out, size_t out_size) {
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(out_size), out);
  if (length == 0) return EIO;
  return length >= out_size ? ERANGE : 0;
}

size_t OsFullPath(const char* name, char* out, size_t out_size) {
  // The ANSI call is held to the thread directory's limit, which the joined name must fit.
  ThreadName taken;
  if (TakeThreadName(name, &taken) != 0) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    errno = ENAMETOOLONG;
    return 0;
  }
  const DWORD length = GetFullPathNameA(taken.path, static_cast<DWORD>(out_size), out, nullptr);
  if (length == 0 && GetLastError() == ERROR_FILENAME_EXCED_RANGE) errno = ENAMETOOLONG;
  return length;
}

struct PlatListing {
  HANDLE handle;
  int error;  // errno of a failed read, 0 while the listing goes well
  // The listed directory with its separator, or "" for the current one: where the entries are
  // looked at, whichever thread goes on with the listing.
  char directory[MAX_PATH];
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

// What a link in directory points to, followed to its end.
PlatEntryType TargetOf(const char* directory, const char* name) {
  char path[MAX_PATH];
  size_t directory_length = strlen(directory), name_length = strlen(name);
  if (directory_length + name_length >= sizeof path) return kPlatEntryOther;
  memcpy(path, directory, directory_length);
  memcpy(path + directory_length, name, name_length + 1);
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileInformationOf(path, &info)) return kPlatEntryOther;
  return TypeOfAttributes(info.dwFileAttributes);
}

void CopyEntry(const PlatListing& listing, const WIN32_FIND_DATAA& found, PlatDirEntry* entry) {
  strncpy(entry->name, found.cFileName, sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = '\0';
  if (LeadsElsewhere(found)) {
    entry->type = kPlatEntryLink;
    entry->target = TargetOf(listing.directory, entry->name);
  } else {
    entry->type = TypeOfAttributes(found.dwFileAttributes);
    entry->target = entry->type;
  }
  entry->is_directory = entry->type == kPlatEntryDirectory;
}
}  // namespace

PlatListing* OsListFirst(const char* directory, PlatDirEntry* entry, int* error) {
  auto* listing = new (std::nothrow) PlatListing{INVALID_HANDLE_VALUE, 0, ""};
  if (!listing) {
    *error = ENOMEM;
    return nullptr;
  }
  int failure = 0;
  ThreadName pattern;
  std::string pattern_in;
  if (directory) {
    const size_t length = strlen(directory);
    const bool separated = length > 0 && IsPathSeparator(directory[length - 1]);
    if (length + (separated ? 0 : 1) >= sizeof listing->directory) {
      failure = ENAMETOOLONG;
    } else {
      memcpy(listing->directory, directory, length + 1);
      if (!separated) strcat(listing->directory, "\\");
      pattern_in = std::string(listing->directory) + "*.*";
      pattern.path = pattern_in.c_str();
    }
  } else {
    if (const char* own = ThreadDirectory()) memcpy(listing->directory, own, strlen(own) + 1);
    failure = TakeThreadName("*.*", &pattern);
  }
  WIN32_FIND_DATAA found;
  if (failure == 0) {
    listing->handle = FindFirstFileA(pattern.path, &found);
    if (listing->handle == INVALID_HANDLE_VALUE) failure = ListingErrno(GetLastError());
  }
  if (listing->handle == INVALID_HANDLE_VALUE) {
    delete listing;
    *error = failure;
    return nullptr;
  }
  CopyEntry(*listing, found, entry);
  return listing;
}

bool OsListNext(PlatListing* listing, PlatDirEntry* entry) {
  WIN32_FIND_DATAA found;
  if (!FindNextFileA(listing->handle, &found)) {
    listing->error = ListingErrno(GetLastError());
    return false;
  }
  CopyEntry(*listing, found, entry);
  return true;
}

void OsListFailed(PlatListing* listing, int error) { listing->error = error; }

int OsListClose(PlatListing* listing) {
  int error = listing->error;
  FindClose(listing->handle);
  delete listing;
  return error;
}

int OsDirectoryId(const char* directory, PlatFileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileInformationOf(directory, &info)) {
    int error = ListingErrno(GetLastError());
    return error != 0 ? error : ENOENT;
  }
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}
