// platform_test.cpp: the OS layer's promises that the engine and the job rely on.
#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

// Exercises files, directories, events, threads and the clock through the Plat calls, against real
// objects of the system. The file and directory tests work in a TempDir, most of them by bare
// names after a ScopedCurrentDir; it is declared second because locals are destroyed in reverse,
// so it ends before the folder it points into. The thread tests hold their workers on events,
// which makes "still running" a certain state rather than a matter of timing. Errors arrive as a
// returned errno value, as a null result with errno set, or as a Win32 code that PlatLastError
// repeats.
TEST(PlatformFiles, RemoveAndRenameReportErrno) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  EXPECT_EQ(ENOENT, PlatRemoveFile("missing.htm"));
  EXPECT_EQ(ENOENT, PlatRenameFile("missing.htm", "other.htm"));

  dir.Write("a.htm", "A");
  dir.Write("b.htm", "B");
  EXPECT_NE(0, PlatRenameFile("a.htm", "b.htm")) << "renaming must never replace an existing file";
  EXPECT_EQ("B", dir.Read("b.htm"));
  // The name has to be free first: the rename refused above goes through once b.htm is removed.
  ASSERT_EQ(0, PlatRemoveFile("b.htm"));
  ASSERT_EQ(0, PlatRenameFile("a.htm", "b.htm"));
  EXPECT_EQ("A", dir.Read("b.htm"));
  EXPECT_FALSE(dir.Exists("a.htm"));
  EXPECT_TRUE(PlatFileExists("b.htm"));
  EXPECT_FALSE(PlatFileExists("a.htm"));
}

// Bytes written at offsets of a stream's file, from other threads, land there and leave the
// stream alone: once moved past them, it writes on after them. The offset for writing counts
// what the stream's buffer holds.
TEST(PlatformFiles, WritesAtOffsetsBesideTheStream) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  FILE* file = PlatOpenFile("out.htm", "wb");
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(4u, fwrite("head", 1, 4, file));
  EXPECT_EQ(4, PlatWritingOffset(file));
  // Empties the buffer, so the stream has nothing pending while other threads write to the same
  // file.
  ASSERT_EQ(0, fflush(file));
  const std::string parts[] = {"first ", "second ", "third "};
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  // Starts just after "head". The parts are 6, 7 and 6 bytes long, so they go to 4, 10 and 17, and
  // offset ends at 23.
  long long offset = 4;
  for (const std::string& part : parts) {
    // The offset is copied because the loop advances it while earlier threads may still be
    // running; the rest is captured by reference and outlives the join below. A short write counts
    // as a failure too.
    writers.emplace_back([&, offset] {
      size_t written = 0;
      if (PlatWriteAt(file, part.data(), part.size(), offset, &written) != 0 || written != part.size()) ++failures;
    });
    offset += static_cast<long long>(part.size());
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(0, failures.load());
  // Without this move "tail" would go to the stream's own position, 4, over the first part.
  ASSERT_EQ(0, PlatSeekFile(file, offset));
  ASSERT_EQ(4u, fwrite("tail", 1, 4, file));
  ASSERT_EQ(0, fclose(file));
  EXPECT_EQ("headfirst second third tail", dir.Read("out.htm"));
}

TEST(PlatformFiles, OpenFailureSetsErrno) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  // Cleared so that an ENOENT left by an earlier call cannot satisfy the check.
  errno = 0;
  EXPECT_EQ(nullptr, PlatOpenFile("missing.htm", "rb"));
  EXPECT_EQ(ENOENT, errno);
}

TEST(PlatformDirectories, CreateReportsWin32Codes) {
  TempDir dir;
  std::string one = dir.Join("one");
  EXPECT_EQ(0, PlatCreateDirectory(one.c_str()));
  EXPECT_EQ(kPlatErrorAlreadyExists, PlatCreateDirectory(one.c_str()));
  EXPECT_EQ(kPlatErrorAlreadyExists, PlatLastError());
  // The parent "two" does not exist, and it is not created along the way.
  std::string deep = dir.Join("two/three");
  EXPECT_EQ(kPlatErrorPathNotFound, PlatCreateDirectory(deep.c_str()));
  EXPECT_EQ(kPlatErrorPathNotFound, PlatLastError());
}

TEST(PlatformDirectories, FullPathResolvesRelativeNames) {
  TempDir dir;
  dir.Write("sub/x.htm", "x");
  ScopedCurrentDir here(dir.Join("sub"));
  char cwd[1024];
  // The expected path is built from what the system reports, since dir.path may spell the same
  // folder differently.
  ASSERT_EQ(0, PlatCurrentDirectory(cwd, sizeof cwd));
  char full[1024];
  size_t length = PlatFullPath("x.htm", full, sizeof full);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(cwd) + kPlatSeparator + "x.htm", std::string(full));
  length = PlatFullPath("..", full, sizeof full);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(0, PlatChangeDirectory(full));
  // The name of the directory follows each change, and stays where a change fails.
  char now[1024];
  ASSERT_EQ(0, PlatCurrentDirectory(now, sizeof now));
  EXPECT_EQ(std::string(full), std::string(now));
  EXPECT_NE(0, PlatChangeDirectory("missing"));
  ASSERT_EQ(0, PlatCurrentDirectory(now, sizeof now));
  EXPECT_EQ(std::string(full), std::string(now));
  ASSERT_EQ(0, PlatChangeDirectory("sub"));
  ASSERT_GT(PlatFullPath("x.htm", now, sizeof now), 0u);
  EXPECT_EQ(std::string(cwd) + kPlatSeparator + "x.htm", std::string(now));
  EXPECT_EQ(ERANGE, PlatCurrentDirectory(now, 2));
  char small[4];
  // A result above the area's size is the size needed, not a success, so callers must compare it
  // with the size as well as with 0.
  EXPECT_GT(PlatFullPath("x.htm", small, sizeof small), sizeof small) << "a short area gets the size needed";
}

TEST(PlatformDirectories, ListingYieldsFilesAndDirectories) {
  TempDir dir;
  dir.Write("page.htm", "p");
  dir.Write("docs/a.htm", "a");
  ScopedCurrentDir here(dir.path);
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirst(&entry);
  ASSERT_NE(nullptr, listing);
  bool saw_page = false, saw_docs = false;
  // PlatListFirst has already filled the first entry, so it is examined before PlatListNext is
  // asked for another. Names are matched without relying on their order.
  do {
    std::string name = entry.name;
    if (name == "page.htm") saw_page = !entry.is_directory;
    if (name == "docs") saw_docs = entry.is_directory;
  } while (PlatListNext(listing, &entry));
  PlatListClose(listing);
  EXPECT_TRUE(saw_page);
  EXPECT_TRUE(saw_docs);
}

TEST(PlatformEvents, ManualResetStartsUnsignalled) {
  PlatEvent* event = PlatCreateEvent();
  ASSERT_NE(nullptr, event);
  // A timeout of 0 polls the state without blocking.
  EXPECT_EQ(kPlatWaitTimeout, PlatWaitEvent(event, 0));
  PlatSetEvent(event);
  EXPECT_EQ(kPlatWaitSignalled, PlatWaitEvent(event, 0));
  EXPECT_EQ(kPlatWaitSignalled, PlatWaitEvent(event, 0)) << "a manual-reset event stays signalled";
  PlatResetEvent(event);
  EXPECT_EQ(kPlatWaitTimeout, PlatWaitEvent(event, 0));
  PlatCloseEvent(event);
}

namespace {
// Shared through a global because this kind of routine takes no argument; it must be set before
// the thread starts.
PlatEvent* release_worker;
int WorkerRoutine() {
  PlatWaitEvent(release_worker, kPlatInfinite);
  return 5;
}
}  // namespace

TEST(PlatformThreads, ExitCodeOnlyOnceEnded) {
  release_worker = PlatCreateEvent();
  PlatThread* thread = PlatStartThread(WorkerRoutine);
  ASSERT_NE(nullptr, thread);
  // Differs from the routine's 5, so the later check shows that the code was really stored.
  int code = -1;
  EXPECT_EQ(kPlatWaitTimeout, PlatWaitThread(thread, 0));
  EXPECT_FALSE(PlatThreadExitCode(thread, &code));
  PlatSetEvent(release_worker);
  EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(thread, kPlatInfinite));
  ASSERT_TRUE(PlatThreadExitCode(thread, &code));
  EXPECT_EQ(5, code);
  // Both are closed only after the wait has seen the worker end, so it cannot still be using the
  // event.
  PlatCloseThread(thread);
  PlatCloseEvent(release_worker);
  EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(nullptr, 0)) << "no worker counts as ended";
}

namespace {
// Waits for the event of the record it is handed, then gives back the record's result.
struct WorkerContext {
  PlatEvent* release;
  int result;
};
int ContextRoutine(void* context) {
  // The cast is valid only for a pointer to a WorkerContext, and that record must outlive the
  // thread, which reads result after its wait.
  auto* handed = static_cast<WorkerContext*>(context);
  PlatWaitEvent(handed->release, kPlatInfinite);
  return handed->result;
}
}  // namespace

TEST(PlatformThreads, RoutineIsHandedItsContext) {
  // Two threads, each with its own record: neither reads the other's.
  WorkerContext first{PlatCreateEvent(), 11};
  WorkerContext second{PlatCreateEvent(), 22};
  PlatThread* one = PlatStartThreadWith(ContextRoutine, &first);
  PlatThread* two = PlatStartThreadWith(ContextRoutine, &second);
  ASSERT_NE(nullptr, one);
  ASSERT_NE(nullptr, two);
  // Releasing the second alone tells the records apart: had both threads been handed the same one,
  // they would end together or not at all.
  PlatSetEvent(second.release);
  EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(two, kPlatInfinite));
  EXPECT_EQ(kPlatWaitTimeout, PlatWaitThread(one, 0)) << "the first still waits on its own event";
  PlatSetEvent(first.release);
  EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(one, kPlatInfinite));
  int code = -1;
  ASSERT_TRUE(PlatThreadExitCode(one, &code));
  EXPECT_EQ(11, code);
  ASSERT_TRUE(PlatThreadExitCode(two, &code));
  EXPECT_EQ(22, code);
  PlatCloseThread(one);
  PlatCloseThread(two);
  PlatCloseEvent(first.release);
  PlatCloseEvent(second.release);
}

namespace {
time_t FixedClock() { return 914252645; }
}  // namespace

TEST(PlatformClock, TestsCanFixTheClock) {
  PlatSetClock(FixedClock);
  EXPECT_EQ(914252645, PlatNow());
  // Null brings back the real clock, so the fixed time does not leak into later tests. The check
  // after it relies on the system clock not showing that very second.
  PlatSetClock(nullptr);
  EXPECT_NE(914252645, PlatNow());
}
