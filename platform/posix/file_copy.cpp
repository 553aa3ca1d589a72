// file_copy.cpp: a file's copy made anew, by the file system's clone where it has one, on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "platform/os_calls.h"
#include "platform/platform.h"

namespace {

// The bytes of in into out by the kernel's own copy (which shares the blocks on file systems that
// can); false when it cannot be used here, with out still empty.
bool KernelCopy(int in, int out, off_t size, int* error) {
#ifdef __linux__
  if (ioctl(out, FICLONE, in) == 0) return true;
  off_t done = 0;
  while (done < size) {
    ssize_t moved = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - done), 0);
    if (moved < 0) {
      // Not offered between these two files: the plain copy does it, from where it stands.
      if (done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) return false;
      *error = errno;
      return true;
    }
    if (moved == 0) break;  // the file was shortened meanwhile
    done += moved;
  }
  *error = 0;
  return true;
#else
  (void)in;
  (void)out;
  (void)size;
  (void)error;
  return false;
#endif
}

int PlainCopy(int in, int out) {
  char buffer[128 * 1024];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    for (ssize_t put = 0; put < got;) {
      ssize_t wrote = write(out, buffer + put, static_cast<size_t>(got - put));
      if (wrote < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      put += wrote;
    }
  }
}

// The copy's rights and times, from the original's.
int KeepRightsAndTimes(int out, const struct stat& info) {
  if (fchmod(out, info.st_mode & 0777) != 0) return errno;
#ifdef __APPLE__
  const struct timespec times[2] = {info.st_atimespec, info.st_mtimespec};
#else
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
#endif
  return futimens(out, times) == 0 ? 0 : errno;
}

}  // namespace

int OsCopyNewFile(const char* from, const char* to) {
  int in = open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a pipe put in its place never blocks
  if (in < 0) return errno;
  struct stat info;
  if (fstat(in, &info) != 0) {
    int error = errno;
    close(in);
    return error;
  }
  if (!S_ISREG(info.st_mode)) {
    close(in);
    return EINVAL;
  }
  int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    int error = errno;
    close(in);
    return error;
  }
  int error = 0;
  if (!KernelCopy(in, out, info.st_size, &error)) error = PlainCopy(in, out);
  if (error == 0) error = KeepRightsAndTimes(out, info);
  if (close(out) != 0 && error == 0) error = errno;
  close(in);
  if (error != 0) unlink(to);
  return error;
}
