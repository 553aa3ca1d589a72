// raw_stream.cpp: streams over descriptors on POSIX. Where the C library lets a stream be made of
// the caller's own functions, reads and writes go straight to pread and pwrite at the position the
// stream keeps: no look at the file to size a buffer, no seek to rewind, no read past a known end,
// and a whole output area out in one write. Elsewhere the C library's own stream over the
// descriptor serves.
#include "platform/posix/raw_stream.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <mutex>
#include <new>

namespace {

#if defined(__GLIBC__)
struct RawStream {
  int fd;
  long long size;      // where a reader's end lies; -1 where not known
  long long position;  // of the next read or write
  FILE* file;
  RawStream* next;   // in the list of open raw streams
  bool* area_taken;  // the reading area's flag of the thread that lent it, nullptr where none was
};

// The C library reads a stream made of functions through the stream's buffer only, a buffer's
// length at a time: a reader gets an area as long as the pass's block, so that a page that fits
// it is read in one call. One area a thread, lent to one stream at a time (a thread converts one
// page at once); a second reader open meanwhile has the library's own buffer.
constexpr size_t kReadingArea = 128 * 1024;
thread_local char* reading_area = nullptr;
thread_local bool reading_area_taken = false;

// Frees the thread's area when the thread ends.
struct ReadingAreaOwner {
  ~ReadingAreaOwner() { delete[] reading_area; }
};
thread_local ReadingAreaOwner reading_area_owner;

// Lends the thread's area to a new reader; false where it is taken or cannot be had.
bool LendReadingArea(RawStream* stream) {
  if (reading_area_taken) return false;
  if (!reading_area) {
    (void)&reading_area_owner;
    reading_area = new (std::nothrow) char[kReadingArea];
    if (!reading_area) return false;
  }
  if (setvbuf(stream->file, reading_area, _IOFBF, kReadingArea) != 0) return false;
  reading_area_taken = true;
  stream->area_taken = &reading_area_taken;
  return true;
}

// The open raw streams, for DescriptorOf: the C library keeps no way back from a stream made of
// functions to what they work on. Few are open at once (a page's two on each thread).
std::mutex open_streams_lock;
RawStream* open_streams = nullptr;

void Enlist(RawStream* stream) {
  const std::lock_guard<std::mutex> hold(open_streams_lock);
  stream->next = open_streams;
  open_streams = stream;
}

void Delist(RawStream* stream) {
  const std::lock_guard<std::mutex> hold(open_streams_lock);
  for (RawStream** at = &open_streams; *at; at = &(*at)->next) {
    if (*at == stream) {
      *at = stream->next;
      return;
    }
  }
}

ssize_t ReadRaw(void* cookie, char* into, size_t size) {
  auto* stream = static_cast<RawStream*>(cookie);
  if (stream->size >= 0) {
    if (stream->position >= stream->size) return 0;
    // Never past the end it had: what grew since belongs to a page this one's state does not tell.
    const auto left = static_cast<unsigned long long>(stream->size - stream->position);
    if (size > left) size = static_cast<size_t>(left);
  }
  for (;;) {
    const ssize_t got = pread(stream->fd, into, size, stream->position);
    if (got >= 0) {
      stream->position += got;
      return got;
    }
    if (errno != EINTR) return -1;
  }
}

// All of it or a failure: the C library takes a short write for a failed stream.
ssize_t WriteRaw(void* cookie, const char* from, size_t size) {
  auto* stream = static_cast<RawStream*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t put = pwrite(stream->fd, from + done, size - done, stream->position);
    if (put < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    stream->position += put;
    done += static_cast<size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

int SeekRaw(void* cookie, off64_t* offset, int whence) {
  auto* stream = static_cast<RawStream*>(cookie);
  long long from = 0;
  if (whence == SEEK_CUR) {
    from = stream->position;
  } else if (whence == SEEK_END) {
    if (stream->size < 0) {
      const off_t end = lseek(stream->fd, 0, SEEK_END);
      if (end < 0) return -1;
      from = end;
    } else {
      from = stream->size;
    }
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  if (from + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  stream->position = from + *offset;
  *offset = stream->position;
  return 0;
}

int CloseRaw(void* cookie) {
  auto* stream = static_cast<RawStream*>(cookie);
  Delist(stream);
  if (stream->area_taken) *stream->area_taken = false;
  const int closed = close(stream->fd);
  const int error = errno;
  delete stream;
  errno = error;
  return closed;
}
#endif

}  // namespace

FILE* RawStreamOver(int fd, bool writing, long long size) {
#if defined(__GLIBC__)
  auto* stream = new (std::nothrow) RawStream{fd, writing ? -1 : size, 0, nullptr, nullptr, nullptr};
  if (!stream) {
    errno = ENOMEM;
    return nullptr;
  }
  const cookie_io_functions_t functions{ReadRaw, WriteRaw, SeekRaw, CloseRaw};
  FILE* file = fopencookie(stream, writing ? "wb" : "rb", functions);
  if (!file) {
    const int error = errno;
    delete stream;
    errno = error != 0 ? error : ENOMEM;
    return nullptr;
  }
  stream->file = file;
  if (!writing) (void)LendReadingArea(stream);
  Enlist(stream);
  return file;
#else
  (void)size;
  return fdopen(fd, writing ? "wb" : "rb");
#endif
}

int DescriptorOf(FILE* file) {
#if defined(__GLIBC__)
  {
    const std::lock_guard<std::mutex> hold(open_streams_lock);
    for (RawStream* at = open_streams; at; at = at->next)
      if (at->file == file) return at->fd;
  }
#endif
  return fileno(file);
}
