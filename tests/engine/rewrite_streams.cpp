// rewrite_streams.cpp: real streams for the rewriter tests; the failing ones are custom C streams.
#include "tests/engine/rewrite_streams.h"

#include <string.h>

#ifdef _WIN32
#include <io.h>
#define DuplicateOnto _dup2
#define DescriptorOf _fileno
#else
#include <unistd.h>
#define DuplicateOnto dup2
#define DescriptorOf fileno
#endif

FILE* OpenPage(const TempDir& dir, const std::string& page) {
  dir.Write("page.htm", page);
  return fopen(dir.Join("page.htm").c_str(), "rb");
}

// The page is opened twice, and the appending descriptor then takes the place of the one under
// input. The FILE still counts as a reading stream, so fread goes to the system, which refuses to
// read from a write-only descriptor.
FILE* OpenUnreadablePage(const TempDir& dir, const std::string& page) {
  FILE* input = OpenPage(dir, page);
  FILE* writer = fopen(dir.Join("page.htm").c_str(), "ab");
  if (!input || !writer || DuplicateOnto(DescriptorOf(writer), DescriptorOf(input)) < 0) {
    if (input) fclose(input);
    input = nullptr;
  }
  // The duplicate under input is a descriptor of its own, so closing writer leaves input open.
  if (writer) fclose(writer);
  return input;
}

FILE* OpenOutput(const TempDir& dir) { return fopen(dir.Join("out.htm").c_str(), "w+b"); }

std::string ReadBack(FILE* output) {
  // A stream open for update needs a flush or a repositioning between writing and reading; the
  // rewind also makes each call return the whole file.
  fflush(output);
  rewind(output);
  std::string bytes;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, output)) > 0) bytes.append(chunk, got);
  return bytes;
}

#if defined(__GLIBC__)

namespace {

struct LimitedWriter {
  std::string* sink;
  size_t accepted;
};

ssize_t WriteLimited(void* cookie, const char* data, size_t size) {
  auto* writer = static_cast<LimitedWriter*>(cookie);
  // The subtraction is unsigned, so sink must not hold more than accepted bytes when the stream is
  // opened. With accepted 10 and 8 bytes in sink, a write of 5 takes 2 and a further one takes 0.
  size_t room = writer->accepted - writer->sink->size();
  size_t taken = size < room ? size : room;
  writer->sink->append(data, taken);
  return static_cast<ssize_t>(taken);  // fewer than asked marks the stream as failed
}

int CloseWriter(void* cookie) {
  delete static_cast<LimitedWriter*>(cookie);
  return 0;
}

struct LimitedReader {
  std::string page;
  size_t good;
  size_t position;
};

ssize_t ReadLimited(void* cookie, char* data, size_t size) {
  auto* reader = static_cast<LimitedReader*>(cookie);
  // Tested before good, so a page no longer than good ends as a normal end of file.
  if (reader->position >= reader->page.size()) return 0;
  if (reader->position >= reader->good) return -1;
  // With a page of 10 bytes and good 4, the first read gives at most 4 bytes, and the read at
  // position 4 returns -1.
  size_t end = reader->good < reader->page.size() ? reader->good : reader->page.size();
  size_t taken = end - reader->position < size ? end - reader->position : size;
  memcpy(data, reader->page.data() + reader->position, taken);
  reader->position += taken;
  return static_cast<ssize_t>(taken);
}

int SeekReader(void* cookie, off64_t* offset, int whence) {
  auto* reader = static_cast<LimitedReader*>(cookie);
  if (whence != SEEK_SET || *offset != 0) return -1;
  reader->position = 0;
  return 0;
}

int CloseReader(void* cookie) {
  delete static_cast<LimitedReader*>(cookie);
  return 0;
}

}  // namespace

const bool kLimitedStreamsAvailable = true;

FILE* OpenLimitedWriter(std::string* sink, size_t accepted, bool buffered) {
  cookie_io_functions_t functions{};
  functions.write = WriteLimited;
  functions.close = CloseWriter;
  // CloseWriter frees the cookie, but sink stays the caller's and must outlive the stream.
  FILE* stream = fopencookie(new LimitedWriter{sink, accepted}, "wb", functions);
  if (stream && !buffered) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

FILE* OpenLimitedReader(const std::string& page, size_t good) {
  cookie_io_functions_t functions{};
  functions.read = ReadLimited;
  functions.seek = SeekReader;
  functions.close = CloseReader;
  return fopencookie(new LimitedReader{page, good, 0}, "rb", functions);
}

#else

const bool kLimitedStreamsAvailable = false;
FILE* OpenLimitedWriter(std::string*, size_t, bool) { return nullptr; }
FILE* OpenLimitedReader(const std::string&, size_t) { return nullptr; }

#endif
