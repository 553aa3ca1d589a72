// raw_stream.h: inside the POSIX platform only: a stream over a descriptor whose every read and
// write is one system call into the caller's own area, and whose seeks make none, so that a page
// costs the calls its conversion needs and no more than those.
#ifndef ZOLVANE_PLATFORM_POSIX_RAW_STREAM_H
#define ZOLVANE_PLATFORM_POSIX_RAW_STREAM_H

#include <cstdio>

// A stream over fd, for reading ("rb") or for writing ("wb"), that closes fd when it is closed.
// size is what the file holds as it is opened (read where it is not known): a reader that reaches
// it is at the end without asking the file system again; a file that grew meanwhile is told by its
// changed size. nullptr with errno set; fd stays the caller's then.
FILE* RawStreamOver(int fd, bool writing, long long size);

// The descriptor under a stream of this layer, a raw one or the C library's own; -1 (EBADF)
// when it has none.
int DescriptorOf(FILE* file);

#endif
