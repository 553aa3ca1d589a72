// files.cpp: files and directories on POSIX, with errors in the numbering the engine expects.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "platform/fault_point.h"
#include "platform/platform.h"
#include "platform/thread_directory.h"

namespace {
thread_local int last_error = 0;

// POSIX errors of mkdir in the Win32 numbering the engine tests.
int Win32CodeOf(int posix_error) {
  switch (posix_error) {
    case ENOENT:
    case ENOTDIR:
      return kPlatErrorPathNotFound;
    case EEXIST:
      return kPlatErrorAlreadyExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPlatErrorAccessDenied;
    case ENAMETOOLONG:
      return kPlatErrorFilenameExcedRange;
    case ENOSPC:
      return kPlatErrorDiskFull;
    default:
      return kPlatErrorGenFailure;
  }
}
}  // namespace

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
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : errno;
}

long long PlatWritingOffset(FILE* file) {
  if (fileno(file) < 0) return -1;
  return static_cast<long long>(ftello(file));
}

int PlatWriteAt(FILE* file, const void* data, size_t length, long long offset, size_t* written) {
  *written = 0;
  if (int fault = PlatFaultNext()) return fault;
  const int descriptor = fileno(file);
  if (descriptor < 0) return EBADF;
  const char* from = static_cast<const char*>(data);
  while (*written < length) {
    const ssize_t wrote = pwrite(descriptor, from + *written, length - *written,
                                 static_cast<off_t>(offset + static_cast<long long>(*written)));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return EIO;
    *written += static_cast<size_t>(wrote);
  }
  return 0;
}

int PlatRemoveFile(const char* name) {
  if (int fault = PlatFaultNext()) return fault;
  ThreadName taken;
  if (int error = TakeThreadName(name, &taken)) return error;
  // A directory is not a file: remove() would take an empty one away. A name that is not there
  // is not unlinked either: unlink locks the folder for writing even then, and pages converted
  // at the same time wait on that lock to create and rename their files.
  struct stat info;
  if (lstat(taken.path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
  } else if (errno == ENOENT) {
    return ENOENT;
  }
  return unlink(taken.path) == 0 ? 0 : errno;
}

int PlatRenameFile(const char* from, const char* to) {
  if (int fault = PlatFaultNext()) return fault;
  ThreadName taken_from, taken_to;
  if (int error = TakeThreadName(from, &taken_from)) return error;
  if (int error = TakeThreadName(to, &taken_to)) return error;
  // rename() would silently replace an existing target; the engine always removes it first, and a
  // target that is still there means that removal did not happen.
  if (access(taken_to.path, F_OK) == 0) return EEXIST;
  return rename(taken_from.path, taken_to.path) == 0 ? 0 : errno;
}

bool PlatFileExists(const char* name) {
  if (PlatFaultNext()) return false;
  ThreadName taken;
  if (TakeThreadName(name, &taken) != 0) return false;
  struct stat info;
  if (stat(taken.path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FILE* file = fopen(taken.path, "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

bool PlatSameFile(const char* a, const char* b) {
  if (PlatFaultNext()) return false;
  ThreadName taken_a, taken_b;
  if (TakeThreadName(a, &taken_a) != 0 || TakeThreadName(b, &taken_b) != 0) return false;
  struct stat first, second;
  if (stat(taken_a.path, &first) != 0 || stat(taken_b.path, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int PlatCreateDirectory(const char* path) {
  if (int fault = PlatFaultNext()) {
    last_error = fault;
    return fault;
  }
  ThreadName taken;
  if (int error = TakeThreadName(path, &taken)) {
    last_error = Win32CodeOf(error);
    return last_error;
  }
  if (mkdir(taken.path, 0777) == 0) {
    last_error = 0;
    return 0;
  }
  last_error = Win32CodeOf(errno);
  return last_error;
}

int PlatLastError() { return last_error; }

int PlatChangeDirectory(const char* path) {
  if (int fault = PlatFaultNext()) return fault;
  if (!ThreadDirectory()) return chdir(path) == 0 ? 0 : errno;
  // The thread's own directory changes, never the process's.
  ThreadName taken;
  if (int error = TakeThreadName(path, &taken)) return error;
  return EnterThreadDirectory(taken.path);
}

int PlatChangeDrive(int) { return PlatFaultNext(); }

int PlatCurrentDirectory(char* out, size_t out_size) {
  if (int fault = PlatFaultNext()) return fault;
  if (const char* own = ThreadDirectory()) {
    // Named as getcwd names a directory: without the '/' at its end, unless it is the root.
    size_t length = strlen(own);
    if (length > 1) --length;
    if (length + 1 > out_size) return ERANGE;
    memcpy(out, own, length);
    out[length] = '\0';
    return 0;
  }
  if (getcwd(out, out_size)) return 0;
  return errno != 0 ? errno : ERANGE;
}

size_t PlatFullPath(const char* name, char* out, size_t out_size) {
  if (PlatFaultNext()) return 0;
  std::string joined;
  if (name[0] == '/') {
    joined = name;
  } else if (const char* own = ThreadDirectory()) {
    joined = std::string(own) + name;
  } else {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    joined = std::string(cwd) + "/" + name;
  }
  // Resolve "." and ".." by the text alone, as the Win32 call does; a trailing '/' is kept.
  bool trailing = joined.size() > 1 && joined.back() == '/';
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= joined.size()) {
    size_t next = joined.find('/', at);
    if (next == std::string::npos) next = joined.size();
    std::string part = joined.substr(at, next - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = next + 1;
  }
  std::string full;
  for (const auto& part : parts) full += "/" + part;
  if (full.empty() || trailing) full += "/";
  if (full.size() + 1 > out_size) return full.size() + 1;
  memcpy(out, full.c_str(), full.size() + 1);
  return full.size();
}

struct PlatListing {
  DIR* dir;
  int error;  // errno of a failed read, 0 while the listing goes well
};

namespace {
PlatEntryType TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return kPlatEntryFile;
  if (S_ISDIR(mode)) return kPlatEntryDirectory;
  if (S_ISLNK(mode)) return kPlatEntryLink;
  return kPlatEntryOther;
}

// The entry's own type from the listing where the file system gives it, else from lstat; false
// when the entry went away meanwhile. Names are taken in folder, the listed directory.
bool OwnType(int folder, const dirent* found, PlatEntryType* type) {
  switch (found->d_type) {
    case DT_REG: *type = kPlatEntryFile; return true;
    case DT_DIR: *type = kPlatEntryDirectory; return true;
    case DT_LNK: *type = kPlatEntryLink; return true;
    case DT_UNKNOWN: break;
    default: *type = kPlatEntryOther; return true;
  }
  struct stat info;
  if (fstatat(folder, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *type = TypeOfMode(info.st_mode);
  return true;
}

// Ends the listing; the errno of a failed read, or 0.
int CloseListing(PlatListing* listing) {
  int error = listing->error;
  closedir(listing->dir);
  delete listing;
  return error;
}

bool ReadEntry(PlatListing* listing, PlatDirEntry* entry) {
  for (;;) {
    errno = 0;
    dirent* found = readdir(listing->dir);
    if (!found) {
      listing->error = errno;
      return false;
    }
    size_t length = strlen(found->d_name);
    // A name longer than the entry's field cannot be named again; it is left out, not cut.
    if (length >= sizeof entry->name) continue;
    PlatEntryType type;
    if (!OwnType(dirfd(listing->dir), found, &type)) continue;
    memcpy(entry->name, found->d_name, length + 1);
    entry->type = type;
    entry->is_directory = type == kPlatEntryDirectory;
    entry->target = type;
    if (type == kPlatEntryLink) {
      struct stat info;
      entry->target =
          fstatat(dirfd(listing->dir), found->d_name, &info, 0) == 0 ? TypeOfMode(info.st_mode) : kPlatEntryOther;
    }
    return true;
  }
}
}  // namespace

namespace {
PlatListing* ListFirstOf(const char* directory, PlatDirEntry* entry, int* error) {
  if (error) *error = 0;
  if (int fault = PlatFaultNext()) {
    if (error) *error = fault;
    return nullptr;
  }
  DIR* dir = opendir(directory);
  if (!dir) {
    if (error) *error = errno;
    return nullptr;
  }
  auto* listing = new (std::nothrow) PlatListing{dir, 0};
  if (!listing) {
    closedir(dir);
    if (error) *error = ENOMEM;
    return nullptr;
  }
  if (!ReadEntry(listing, entry)) {
    int failure = CloseListing(listing);
    if (error) *error = failure;
    return nullptr;
  }
  return listing;
}
}  // namespace

PlatListing* PlatListFirst(PlatDirEntry* entry, int* error) { return ListFirstOf(ThreadDirectoryOrDot(), entry, error); }

PlatListing* PlatListFirstIn(const char* directory, PlatDirEntry* entry, int* error) {
  if (directory[0] != '/') {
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
  return ReadEntry(listing, entry);
}

int PlatListClose(PlatListing* listing) {
  if (!listing) return 0;
  int fault = PlatFaultNext();
  int error = CloseListing(listing);
  return error != 0 ? error : fault;
}

int PlatCurrentDirectoryId(PlatFileId* id) {
  if (int fault = PlatFaultNext()) return fault;
  struct stat info;
  if (stat(ThreadDirectoryOrDot(), &info) != 0) return errno;
  id->volume = static_cast<unsigned long long>(info.st_dev);
  id->index = static_cast<unsigned long long>(info.st_ino);
  return 0;
}
