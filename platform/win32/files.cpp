// files.cpp: files and directories on Win32, through the C runtime and the A functions.
#include <windows.h>
#include <direct.h>
#include <errno.h>
#include <io.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "platform/fault_point.h"
#include "platform/platform.h"
#include "platform/win32/file_information.h"
#include "platform/win32/read_only.h"
#include "platform/win32/system_errors.h"
#include "platform/thread_directory.h"

FILE* PlatOpenFile(const char* name, const char* mode) {
  if (int fault = PlatFaultNext()) {
    errno = fault;
    return nullptr;
  }
  ThreadName taken;
  if (int error = TakeThreadName(name, &taken)) {
    errno = error;
    return nullptr;
  }
  return fopen(taken.path, mode);
}

int PlatSeekFile(FILE* file, long long offset) {
  return _fseeki64(file, offset, SEEK_SET) == 0 ? 0 : errno;
}

long long PlatWritingOffset(FILE* file) {
  const int descriptor = _fileno(file);
  if (descriptor < 0 || _get_osfhandle(descriptor) == -1) return -1;
  return _ftelli64(file);
}

int PlatWriteAt(FILE* file, const void* data, size_t length, long long offset, size_t* written) {
  *written = 0;
  if (int fault = PlatFaultNext()) return fault;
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

int PlatRemoveFile(const char* name) {
  if (int fault = PlatFaultNext()) return fault;
  ThreadName taken;
  if (int error = TakeThreadName(name, &taken)) return error;
  if (remove(taken.path) == 0) return 0;
  int error = errno;
  // A read-only file is refused: without the attribute it goes; where it still cannot, it keeps it.
  if (error != EACCES) return error;
  const DWORD cleared = ClearReadOnly(taken.path);
  if (cleared == 0) return error;
  if (remove(taken.path) == 0) return 0;
  error = errno;
  RestoreReadOnly(taken.path, cleared);
  return error;
}

int PlatRenameFile(const char* from, const char* to) {
  if (int fault = PlatFaultNext()) return fault;
  ThreadName taken_from, taken_to;
  if (int error = TakeThreadName(from, &taken_from)) return error;
  if (int error = TakeThreadName(to, &taken_to)) return error;
  return rename(taken_from.path, taken_to.path) == 0 ? 0 : errno;
}

bool PlatFileExists(const char* name) {
  if (PlatFaultNext()) return false;
  ThreadName taken;
  if (TakeThreadName(name, &taken) != 0) return false;
  DWORD attributes = GetFileAttributesA(taken.path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  FILE* file = fopen(taken.path, "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

bool PlatSameFile(const char* a, const char* b) {
  if (PlatFaultNext()) return false;
  ThreadName taken_a, taken_b;
  if (TakeThreadName(a, &taken_a) != 0 || TakeThreadName(b, &taken_b) != 0) return false;
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!FileInformationOf(taken_a.path, &first) || !FileInformationOf(taken_b.path, &second)) return false;
  return SameIdentity(first, second);
}

int PlatCreateDirectory(const char* path) {
  if (int fault = PlatFaultNext()) {
    SetLastError(static_cast<DWORD>(fault));
    return fault;
  }
  ThreadName taken;
  if (TakeThreadName(path, &taken) != 0) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return kPlatErrorFilenameExcedRange;
  }
  if (CreateDirectoryA(taken.path, nullptr)) {
    SetLastError(0);
    return 0;
  }
  return static_cast<int>(GetLastError());
}

int PlatLastError() { return static_cast<int>(GetLastError()); }

int PlatChangeDirectory(const char* path) {
  if (int fault = PlatFaultNext()) return fault;
  if (!ThreadDirectory()) return _chdir(path) == 0 ? 0 : errno;
  // The thread's own directory changes, never the process's.
  ThreadName taken;
  if (int error = TakeThreadName(path, &taken)) return error;
  return EnterThreadDirectory(taken.path);
}

int PlatChangeDrive(int drive) {
  if (int fault = PlatFaultNext()) return fault;
  if (ThreadDirectory()) return EnterThreadDrive(drive);
  // The runtime sets no errno here: a drive that cannot be made current is not there.
  return _chdrive(drive) == 0 ? 0 : ENOENT;
}

int PlatCurrentDirectory(char* out, size_t out_size) {
  if (int fault = PlatFaultNext()) return fault;
  if (const char* own = ThreadDirectory()) {
    // Named as GetCurrentDirectoryA names a directory: without the separator at its end, unless it
    // is a root ("X:\").
    size_t length = strlen(own);
    if (length > 3) --length;
    if (length + 1 > out_size) return ERANGE;
    memcpy(out, own, length);
    out[length] = '\0';
    return 0;
  }
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(out_size), out);
  if (length == 0) return EIO;
  return length >= out_size ? ERANGE : 0;
}

size_t PlatFullPath(const char* name, char* out, size_t out_size) {
  if (PlatFaultNext()) return 0;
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

namespace {
// The listing of directory (a full path), or of the thread's directory when it is nullptr.
PlatListing* ListFirstOf(const char* directory, PlatDirEntry* entry, int* error) {
  if (error) *error = 0;
  if (int fault = PlatFaultNext()) {
    if (error) *error = fault;
    return nullptr;
  }
  auto* listing = new (std::nothrow) PlatListing{INVALID_HANDLE_VALUE, 0, ""};
  if (!listing) {
    if (error) *error = ENOMEM;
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
    if (error) *error = failure;
    return nullptr;
  }
  CopyEntry(*listing, found, entry);
  return listing;
}
}  // namespace

PlatListing* PlatListFirst(PlatDirEntry* entry, int* error) { return ListFirstOf(nullptr, entry, error); }

PlatListing* PlatListFirstIn(const char* directory, PlatDirEntry* entry, int* error) {
  const bool full = (directory[0] != '\0' && directory[1] == ':' && IsPathSeparator(directory[2])) ||
                    (IsPathSeparator(directory[0]) && IsPathSeparator(directory[1]));
  if (!full) {
    if (error) *error = EINVAL;
    return nullptr;
  }
  return ListFirstOf(directory, entry, error);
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
  CopyEntry(*listing, found, entry);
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
  if (!FileInformationOf(ThreadDirectoryOrDot(), &info)) {
    int error = ListingErrno(GetLastError());
    return error != 0 ? error : ENOENT;
  }
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}
