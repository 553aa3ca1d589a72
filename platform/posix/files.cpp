// files.cpp: the system calls on files, directories and listings on POSIX, with errors in the
// numbering the engine expects.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/os_calls.h"
#include "platform/platform.h"
#include "platform/posix/process_directory.h"
#include "platform/posix/raw_stream.h"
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

bool OsIsFullPath(const char* name) { return name[0] == '/'; }

FILE* OsOpenFile(const char* path, const char* mode) { return fopen(path, mode); }

int PlatSeekFile(FILE* file, long long offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : errno;
}

long long PlatWritingOffset(FILE* file) {
  if (DescriptorOf(file) < 0) return -1;
  return static_cast<long long>(ftello(file));
}

int OsWriteAt(FILE* file, const void* data, size_t length, long long offset, size_t* written) {
  const int descriptor = DescriptorOf(file);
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

int OsRemoveFile(const char* path) {
  // A directory is not a file: remove() would take an empty one away. A name that is not there
  // is not unlinked either: unlink locks the folder for writing even then, and pages converted
  // at the same time wait on that lock to create and rename their files.
  struct stat info;
  if (lstat(path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
  } else if (errno == ENOENT) {
    return ENOENT;
  }
  return unlink(path) == 0 ? 0 : errno;
}

int OsRenameFile(const char* from, const char* to) {
  // rename() would silently replace an existing target; the engine always removes it first, and a
  // target that is still there means that removal did not happen.
  if (access(to, F_OK) == 0) return EEXIST;
  return rename(from, to) == 0 ? 0 : errno;
}

bool OsFileExists(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

bool OsSameFile(const char* a, const char* b) {
  struct stat first, second;
  if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int OsKeepLastError(int code) {
  last_error = code;
  return code;
}

int OsCreateDirectory(const char* path) { return OsKeepLastError(mkdir(path, 0777) == 0 ? 0 : Win32CodeOf(errno)); }

int PlatLastError() { return last_error; }

namespace {
// The process's current directory as getcwd named it, asked once after each change: the full
// path of every page's names is formed from it, and the directory changes only through this
// layer. Empty until asked.
std::mutex process_directory_lock;
char process_directory[PATH_MAX];
size_t process_directory_length = 0;
std::atomic<unsigned long> process_directory_changes{0};

// Copies the process's current directory into out; 0, or the errno value. Called with the lock held.
int CopyProcessDirectory(char* out, size_t out_size) {
  if (process_directory_length == 0) {
    if (!getcwd(process_directory, sizeof process_directory)) return errno != 0 ? errno : ERANGE;
    process_directory_length = strlen(process_directory);
  }
  if (process_directory_length + 1 > out_size) return ERANGE;
  memcpy(out, process_directory, process_directory_length + 1);
  return 0;
}
}  // namespace

int OsChangeDirectory(const char* path) {
  const std::lock_guard<std::mutex> hold(process_directory_lock);
  if (chdir(path) != 0) return errno;
  process_directory_length = 0;
  process_directory_changes.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

unsigned long ProcessDirectoryChanges() { return process_directory_changes.load(std::memory_order_relaxed); }

void PlatDirectoryChangedElsewhere() {
  const std::lock_guard<std::mutex> hold(process_directory_lock);
  process_directory_length = 0;
  process_directory_changes.fetch_add(1, std::memory_order_relaxed);
}

int OsChangeDrive(int) { return 0; }

int OsCurrentDirectory(char* out, size_t out_size) {
  const std::lock_guard<std::mutex> hold(process_directory_lock);
  return CopyProcessDirectory(out, out_size);
}

size_t OsFullPath(const char* name, char* out, size_t out_size) {
  std::string joined;
  if (name[0] == '/') {
    joined = name;
  } else if (const char* own = ThreadDirectory()) {
    joined = std::string(own) + name;
  } else {
    char cwd[PATH_MAX];
    if (const int error = OsCurrentDirectory(cwd, sizeof cwd)) {
      errno = error;
      return 0;
    }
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

PlatListing* OsListFirst(const char* directory, PlatDirEntry* entry, int* error) {
  DIR* dir = opendir(directory ? directory : ThreadDirectoryOrDot());
  if (!dir) {
    *error = errno;
    return nullptr;
  }
  auto* listing = new (std::nothrow) PlatListing{dir, 0};
  if (!listing) {
    closedir(dir);
    *error = ENOMEM;
    return nullptr;
  }
  if (!ReadEntry(listing, entry)) {
    *error = CloseListing(listing);
    return nullptr;
  }
  return listing;
}

bool OsListNext(PlatListing* listing, PlatDirEntry* entry) { return ReadEntry(listing, entry); }

void OsListFailed(PlatListing* listing, int error) { listing->error = error; }

int OsListClose(PlatListing* listing) { return CloseListing(listing); }

int OsDirectoryId(const char* directory, PlatFileId* id) {
  struct stat info;
  if (stat(directory, &info) != 0) return errno;
  id->volume = static_cast<unsigned long long>(info.st_dev);
  id->index = static_cast<unsigned long long>(info.st_ino);
  return 0;
}
