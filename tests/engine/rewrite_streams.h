// rewrite_streams.h: the real streams the rewriter tests hand to the pass, including ones that fail
// after a set number of bytes.
#ifndef ZOLVANE_TESTS_ENGINE_REWRITE_STREAMS_H
#define ZOLVANE_TESTS_ENGINE_REWRITE_STREAMS_H

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

// page.htm in dir holding page, open for binary reading.
FILE* OpenPage(const TempDir& dir, const std::string& page);
// out.htm in dir, empty, open for binary writing and reading back.
FILE* OpenOutput(const TempDir& dir);
// Everything written to output so far.
std::string ReadBack(FILE* output);

// page.htm holding page, open for reading, whose reads fail at the system: its descriptor has
// been made a write-only one.
FILE* OpenUnreadablePage(const TempDir& dir, const std::string& page);

// Streams with a limit exist only where the C library lets a program define its own streams.
extern const bool kLimitedStreamsAvailable;
// A stream that appends to *sink and fails every write past the first accepted bytes; unbuffered
// unless buffered is set, in which case a failure shows only when its buffer is emptied.
FILE* OpenLimitedWriter(std::string* sink, size_t accepted, bool buffered = false);
// A stream that yields the first good bytes of page, then fails; it can be rewound.
FILE* OpenLimitedReader(const std::string& page, size_t good);

#endif
