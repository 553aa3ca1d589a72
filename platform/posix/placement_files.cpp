// placement_files.cpp: the system calls that put a converted page in place safely, on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/os_calls.h"
#include "platform/platform.h"
#include "platform/posix/process_directory.h"
#include "platform/posix/raw_stream.h"
#include "platform/thread_directory.h"

namespace {
void StateOf(const struct stat& info, PlatFileState* state) {
  state->volume = static_cast<unsigned long long>(info.st_dev);
  state->index = static_cast<unsigned long long>(info.st_ino);
  state->size = static_cast<unsigned long long>(info.st_size);
#ifdef __APPLE__
  const struct timespec& when = info.st_mtimespec;
#else
  const struct timespec& when = info.st_mtim;
#endif
  state->modified = static_cast<unsigned long long>(when.tv_sec) * 1000000000ull +
                    static_cast<unsigned long long>(when.tv_nsec);
  state->rights = static_cast<unsigned long>(info.st_mode);
  state->owner = static_cast<unsigned long>(info.st_uid);
  state->group = static_cast<unsigned long>(info.st_gid);
}

// A stream of this layer over fd, which it closes; on failure fd is closed and errno kept.
FILE* StreamOrClose(int fd, bool writing, long long size) {
  FILE* file = RawStreamOver(fd, writing, size);
  if (!file) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}
}  // namespace

PlatNameKind OsKindOf(const char* path) {
  struct stat info;
  if (lstat(path, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? kPlatNameMissing : kPlatNameUnknown;
  if (S_ISLNK(info.st_mode)) return kPlatNameLink;
  if (S_ISDIR(info.st_mode)) return kPlatNameDirectory;
  if (S_ISREG(info.st_mode)) return kPlatNameFile;
  return kPlatNameOther;
}

FILE* OsCreateNewFile(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE* file = StreamOrClose(fd, true, 0);
  if (!file) {
    const int error = errno;
    unlink(path);
    errno = error;
    return nullptr;
  }
  setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

FILE* OsOpenPage(const char* path, PlatFileState* state) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  StateOf(info, state);
  // The size bounds the reads of a regular file only: a device or a pipe says nothing of its end.
  return StreamOrClose(fd, false, S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1);
}

// Read while the process has one thread: asking for the umask sets it, and a file created by
// another thread meanwhile would get the mode set for the question.
const mode_t kProcessUmask = [] {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}();

// The links a chain may pass through before it counts as a loop, as the system counts them.
constexpr int kMostLinksFollowed = 40;

int OsFollowLinks(const char* path, std::string* out) {
  std::string at = path;
  for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
    struct stat info;
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *out = at;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
    if (length < 0) return errno;
    target[length] = '\0';
    // A relative target is taken in the folder of the link that names it.
    const size_t slash = at.rfind('/');
    if (target[0] == '/' || slash == std::string::npos) at = target;
    else at = at.substr(0, slash + 1) + target;
  }
  return ELOOP;
}

int OsGiveUsualRights(FILE* file) {
  return fchmod(DescriptorOf(file), 0666 & ~kProcessUmask) == 0 ? 0 : errno;
}

int OsReplaceFile(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : errno; }

int OsLinkFile(const char* existing, const char* new_name) { return link(existing, new_name) == 0 ? 0 : errno; }

bool OsStateOfStream(FILE* file, PlatFileState* state) {
  struct stat info;
  if (fstat(DescriptorOf(file), &info) != 0) return false;
  StateOf(info, state);
  return true;
}

bool OsStateOfName(const char* path, PlatFileState* state) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  StateOf(info, state);
  return true;
}

int OsKeepRights(FILE* page, FILE* output, bool keep_owner) {
  PlatFileState state;
  if (!OsStateOfStream(page, &state)) return errno;
  return OsKeepRightsOf(state, output, keep_owner);
}

int OsKeepRightsOf(const PlatFileState& page, FILE* output, bool keep_owner) {
  const int fd = DescriptorOf(output);
  const auto page_mode = static_cast<mode_t>(page.rights);
  const auto owner = static_cast<uid_t>(page.owner);
  const auto group = static_cast<gid_t>(page.group);
  // Only the owner and group kept too may keep the set-id bits: they grant the owner's rights.
  mode_t mode = page_mode & 0777;
  if (keep_owner) {
    if (fchown(fd, owner, group) == 0) {
      mode = page_mode & 07777;
    } else {
      // Another user's page: its group may still be ours to give.
      (void)fchown(fd, static_cast<uid_t>(-1), group);
    }
  }
  return fchmod(fd, mode) == 0 ? 0 : errno;
}

bool OsIsWithin(const char* path, const char* directory) {
  struct stat target, here;
  if (stat(directory, &target) != 0 || stat(path, &here) != 0) return false;
  // Up through the parents as the file system links them, so that a link's spelling counts for
  // where it leads; the root is its own parent.
  std::string at = path;
  for (;;) {
    if (here.st_dev == target.st_dev && here.st_ino == target.st_ino) return true;
    at += "/..";
    struct stat up;
    if (at.size() >= PATH_MAX || stat(at.c_str(), &up) != 0) return false;
    if (up.st_dev == here.st_dev && up.st_ino == here.st_ino) return false;
    here = up;
  }
}

namespace {
// The limit of one name in the directory a relative name lies in, asked once for each directory
// the thread works in: the file system's answer holds for every page of a folder.
thread_local char limit_directory[kPlatThreadPathMax + 1];
thread_local unsigned long limit_changes = 0;
thread_local long limit_here = 0;

long NameLimitHere() {
  const char* directory = ThreadDirectoryOrDot();
  // "." is the process's directory, whichever it is now: its changes are counted.
  const unsigned long changes = strcmp(directory, ".") == 0 ? ProcessDirectoryChanges() : 0;
  if (limit_here > 0 && changes == limit_changes && strcmp(directory, limit_directory) == 0) return limit_here;
  // Where the file system does not say, the common limit of one component.
  constexpr long kUsualNameMax = 255;
  long limit = pathconf(directory, _PC_NAME_MAX);
  if (limit <= 0) {
    limit = kUsualNameMax;
  } else if (strlen(directory) < sizeof limit_directory) {
    strcpy(limit_directory, directory);
    limit_changes = changes;
    limit_here = limit;
  }
  return limit;
}
}  // namespace

bool PlatNameFits(const char* name) {
  // Every POSIX file system takes names of this length (_POSIX_NAME_MAX): the working names, asked
  // about for every page, need no question to the file system.
  constexpr size_t kShortestNameMax = 14;
  if (strlen(name) <= kShortestNameMax) return true;
  return strlen(name) <= static_cast<size_t>(NameLimitHere());
}

// The system's own numbering already says ENOSPC for a full file system.
int OsWriteError(int error, const char*) { return error; }
