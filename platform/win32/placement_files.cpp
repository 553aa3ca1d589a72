// placement_files.cpp: the system calls that put a converted page in place safely, on Win32.
#include <windows.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <string.h>

#include <string>

#include "platform/os_calls.h"
#include "platform/platform.h"
#include "platform/win32/file_information.h"
#include "platform/win32/read_only.h"
#include "platform/win32/system_errors.h"
#include "platform/thread_directory.h"

namespace {
// Asks what names and open streams lead to, and creates, moves, links and marks files. Each
// function that touches the file system asks the fault injector first, then takes its names
// through TakeThreadName, so relative names follow the calling thread's directory. StateOf fills
// the same record from a stream or from a name, which lets PlatSameState compare the two.
HANDLE HandleOf(FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

void StateOf(const BY_HANDLE_FILE_INFORMATION& info, PlatFileState* state) {
  state->volume = info.dwVolumeSerialNumber;
  state->index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  state->size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  state->modified = (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                    info.ftLastWriteTime.dwLowDateTime;
  state->rights = info.dwFileAttributes;
  state->owner = 0;
  state->group = 0;
}
}  // namespace

PlatNameKind OsKindOf(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? kPlatNameMissing : kPlatNameUnknown;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kPlatNameLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kPlatNameDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return kPlatNameOther;
  return kPlatNameFile;
}

// A new file has its folder's rights already.
int OsGiveUsualRights(FILE*) { return 0; }

FILE* OsCreateNewFile(const char* path) {
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = LastErrno();
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(handle);
    DeleteFileA(path);
    errno = EMFILE;
    return nullptr;
  }
  FILE* file = _fdopen(fd, "wb");
  if (!file) {
    int error = errno;
    _close(fd);
    DeleteFileA(path);
    errno = error;
    return nullptr;
  }
  // The caller's whole area goes out in one write.
  setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

int OsReplaceFile(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return 0;
  const DWORD code = GetLastError();
  // A read-only file in the way is refused: it is replaced without the attribute, and the file that
  // takes its place gets it; a replacement that still fails leaves it as it was.
  if (code != ERROR_ACCESS_DENIED) return ErrnoOf(code);
  const DWORD cleared = ClearReadOnly(to);
  if (cleared == 0) return ErrnoOf(code);
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) {
    MarkReadOnly(to);
    return 0;
  }
  const int error = LastErrno();
  RestoreReadOnly(to, cleared);
  return error;
}

int OsLinkFile(const char* existing, const char* new_name) {
  return CreateHardLinkA(new_name, existing, nullptr) ? 0 : LastErrno();
}

bool OsStateOfStream(FILE* file, PlatFileState* state) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(HandleOf(file), &info)) return false;
  StateOf(info, state);
  return true;
}

FILE* OsOpenPage(const char* path, PlatFileState* state) {
  FILE* file = fopen(path, "rb");
  if (!file) return nullptr;
  if (!OsStateOfStream(file, state)) {
    const int error = LastErrno();
    fclose(file);
    errno = error;
    return nullptr;
  }
  return file;
}

bool OsStateOfName(const char* path, PlatFileState* state) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileInformationOf(path, &info)) return false;
  StateOf(info, state);
  return true;
}

int OsKeepRights(FILE* page, FILE* output, bool keep_owner) {
  PlatFileState state;
  if (!OsStateOfStream(page, &state)) return LastErrno();
  return OsKeepRightsOf(state, output, keep_owner);
}

int OsKeepRightsOf(const PlatFileState& page, FILE* output, bool) {
  // Windows has no owner to keep here; the attributes a user sets on a page are.
  FILE_BASIC_INFO basic;
  memset(&basic, 0, sizeof basic);  // zero times leave the output's own
  // Read-only too: the page is converted all the same, and its new text stays as protected.
  basic.FileAttributes = page.rights & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(HandleOf(output), FileBasicInfo, &basic, sizeof basic)) return LastErrno();
  return 0;
}

bool OsIsWithin(const char* path, const char* directory) {
  BY_HANDLE_FILE_INFORMATION target, here;
  if (!FileInformationOf(directory, &target)) return false;
  char full[MAX_PATH + 1];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return false;
  std::string at(full, length);
  // Up through the path's own parents, each compared by identity: letter case and spelling do not
  // matter. A root, of a drive or a share, ends the way up.
  for (;;) {
    if (FileInformationOf(at.c_str(), &here) && SameIdentity(here, target)) return true;
    std::string trimmed = at;
    while (trimmed.size() > 3 && IsPathSeparator(trimmed.back())) trimmed.pop_back();
    size_t cut = trimmed.find_last_of("\\/");
    if (cut == std::string::npos || cut + 1 >= trimmed.size()) return false;
    at = trimmed.substr(0, cut + 1);
  }
}

bool PlatNameFits(const char* name) {
  // A component holds 255 UTF-16 units, whatever the name's bytes in the code page.
  constexpr int kComponentUnits = 255;
  int units = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  // The count includes the terminator, so 256 still fits; 0 means the conversion failed.
  return units > 0 && units - 1 <= kComponentUnits;
}

int OsWriteError(int error, const char* path) {
  if (error == ENOSPC || (error != EINVAL && error != EIO && error != 0)) return error;
  char full[MAX_PATH + 1];
  char volume[MAX_PATH + 1];
  const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full || !GetVolumePathNameA(full, volume, sizeof volume)) return error;
  ULARGE_INTEGER free_to_caller;
  if (!GetDiskFreeSpaceExA(volume, &free_to_caller, nullptr, nullptr)) return error;
  // A write that stopped short with less than one buffer's room left stopped at the disk's end.
  constexpr ULONGLONG kBufferRoom = 64 * 1024;
  return free_to_caller.QuadPart < kBufferRoom ? ENOSPC : error;
}
