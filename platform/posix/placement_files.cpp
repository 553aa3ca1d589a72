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
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    int error = errno;
    close(fd);
    unlink(path);
    errno = error;
  }
  return file;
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
  return fchmod(fileno(file), 0666 & ~kProcessUmask) == 0 ? 0 : errno;
}

int OsReplaceFile(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : errno; }

int OsLinkFile(const char* existing, const char* new_name) { return link(existing, new_name) == 0 ? 0 : errno; }

bool OsStateOfStream(FILE* file, PlatFileState* state) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return false;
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
  struct stat info;
  if (fstat(fileno(page), &info) != 0) return errno;
  int fd = fileno(output);
  // Only the owner and group kept too may keep the set-id bits: they grant the owner's rights.
  mode_t mode = info.st_mode & 0777;
  if (keep_owner) {
    if (fchown(fd, info.st_uid, info.st_gid) == 0) {
      mode = info.st_mode & 07777;
    } else {
      // Another user's page: its group may still be ours to give.
      (void)fchown(fd, static_cast<uid_t>(-1), info.st_gid);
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

bool PlatNameFits(const char* name) {
  // Every POSIX file system takes names of this length (_POSIX_NAME_MAX): the working names, asked
  // about for every page, need no question to the file system.
  constexpr size_t kShortestNameMax = 14;
  if (strlen(name) <= kShortestNameMax) return true;
  // Where the file system does not say, the common limit of one component.
  constexpr long kUsualNameMax = 255;
  long limit = pathconf(ThreadDirectoryOrDot(), _PC_NAME_MAX);
  if (limit <= 0) limit = kUsualNameMax;
  return strlen(name) <= static_cast<size_t>(limit);
}

// The system's own numbering already says ENOSPC for a full file system.
int OsWriteError(int error, const char*) { return error; }
