// fault_injector_test.cpp: the test builds' fault injector fails exactly the armed call, once, and
// each platform call that can fail reports the injected error as it reports its own failures.
#include <gtest/gtest.h>

#include <errno.h>

#include <functional>
#include <string>

#include "platform/faults.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

struct Disarmed {
  ~Disarmed() { PlatFaultDisarm(); }
};

// One call of the layer, failed by the injector; true when it failed in its own way with the
// injected error (where its way carries one).
struct FailingCall {
  const char* what;
  std::function<bool()> fails;
};

// Set up by the test: a file and a directory that every call below would succeed on.
const char kFile[] = "page.htm";
const char kOther[] = "other.htm";

bool ErrnoIs(int expected) { return errno == expected; }

int InjectedListing() {
  PlatDirEntry entry;
  int error = -1;
  PlatListing* listing = PlatListFirst(&entry, &error);
  if (listing) PlatListClose(listing);
  return listing ? 0 : error;
}

const FailingCall kCalls[] = {
    {"PlatOpenFile", [] { errno = 0; return PlatOpenFile(kFile, "rb") == nullptr && ErrnoIs(EIO); }},
    {"PlatRemoveFile", [] { return PlatRemoveFile(kFile) == EIO; }},
    {"PlatRenameFile", [] { return PlatRenameFile(kFile, kOther) == EIO; }},
    {"PlatFileExists", [] { return !PlatFileExists(kFile); }},
    {"PlatSameFile", [] { return !PlatSameFile(kFile, kFile); }},
    {"PlatCreateDirectory", [] { return PlatCreateDirectory("made") == EIO && PlatLastError() == EIO; }},
    {"PlatChangeDirectory", [] { return PlatChangeDirectory(".") == EIO; }},
    {"PlatChangeDrive", [] { return PlatChangeDrive(3) == EIO; }},
    {"PlatCurrentDirectory", [] { char out[1024]; return PlatCurrentDirectory(out, sizeof out) == EIO; }},
    {"PlatFullPath", [] { char out[1024]; return PlatFullPath(kFile, out, sizeof out) == 0; }},
    {"PlatListFirst", [] { return InjectedListing() == EIO; }},
    {"PlatListNext", [] {
       PlatFaultDisarm();
       PlatDirEntry entry;
       PlatListing* listing = PlatListFirst(&entry);
       if (!listing) return false;
       PlatFaultArm(1, EIO);
       bool ended = !PlatListNext(listing, &entry);
       // The listing ended by the failure reports it as it closes.
       return ended && PlatListClose(listing) == EIO;
     }},
    {"PlatListClose", [] {
       PlatFaultDisarm();
       PlatDirEntry entry;
       PlatListing* listing = PlatListFirst(&entry);
       if (!listing) return false;
       PlatFaultArm(1, EIO);
       return PlatListClose(listing) == EIO;
     }},
    {"PlatCurrentDirectoryId", [] { PlatFileId id; return PlatCurrentDirectoryId(&id) == EIO; }},
    {"PlatUseThreadDirectory", [] {
       PlatFaultDisarm();
       char here[1024];
       if (PlatCurrentDirectory(here, sizeof here) != 0) return false;
       PlatFaultArm(1, EIO);
       bool failed = PlatUseThreadDirectory(here) == EIO;
       // Leaving cannot fail: the armed failure waits for the next call that can.
       PlatFaultDisarm();
       if (PlatUseThreadDirectory(here) != 0) return false;
       PlatFaultArm(1, EIO);
       const bool left = PlatUseThreadDirectory(nullptr) == 0 && PlatKindOf(kFile) == kPlatNameUnknown;
       PlatFaultDisarm();
       return failed && left;
     }},
    {"PlatKindOf", [] { return PlatKindOf(kFile) == kPlatNameUnknown; }},
    {"PlatCreateNewFile", [] { errno = 0; return PlatCreateNewFile("new.htm") == nullptr && ErrnoIs(EIO); }},
    {"PlatReplaceFile", [] { return PlatReplaceFile(kFile, kOther) == EIO; }},
    {"PlatLinkFile", [] { return PlatLinkFile(kFile, "second.htm") == EIO; }},
    {"PlatStateOfName", [] { PlatFileState state; return !PlatStateOfName(kFile, &state) && ErrnoIs(EIO); }},
    {"PlatStateOfStream", [] {
       FILE* page = fopen(kFile, "rb");
       if (!page) return false;
       PlatFileState state;
       errno = 0;
       bool failed = !PlatStateOfStream(page, &state) && ErrnoIs(EIO);
       fclose(page);
       return failed;
     }},
    {"PlatKeepRights", [] {
       FILE* page = fopen(kFile, "rb");
       FILE* output = fopen("kept.htm", "wb");
       bool failed = page && output && PlatKeepRights(page, output, false) == EIO;
       if (page) fclose(page);
       if (output) fclose(output);
       return failed;
     }},
    {"PlatWriteAt", [] {
       FILE* page = fopen(kFile, "r+b");
       size_t written = 7;
       bool failed = page && PlatWriteAt(page, "xx", 2, 0, &written) == EIO && written == 0;
       if (page) fclose(page);
       return failed;
     }},
    {"PlatIsWithin", [] { return !PlatIsWithin(".", "."); }},
    {"PlatCreateEvent", [] { return PlatCreateEvent() == nullptr; }},
    {"PlatWaitEvent", [] {
       PlatFaultDisarm();
       PlatEvent* event = PlatCreateEvent();
       PlatSetEvent(event);
       PlatFaultArm(1, EIO);
       bool failed = PlatWaitEvent(event, 0) == kPlatWaitFailed;
       PlatCloseEvent(event);
       return failed;
     }},
    {"PlatStartThread", [] { return PlatStartThread([] { return 0; }) == nullptr; }},
    {"PlatWaitThread", [] { return PlatWaitThread(nullptr, 0) == kPlatWaitFailed; }},
    {"PlatThreadExitCode", [] {
       PlatFaultDisarm();
       PlatThread* thread = PlatStartThread([] { return 7; });
       if (!thread || PlatWaitThread(thread, 10000) != kPlatWaitSignalled) return false;
       PlatFaultArm(1, EIO);
       int code = 0;
       bool failed = !PlatThreadExitCode(thread, &code);
       PlatCloseThread(thread);
       return failed;
     }},
};

}  // namespace

TEST(FaultInjector, EachCallThatCanFailReportsTheInjectedError) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  Disarmed disarmed;
  for (const FailingCall& call : kCalls) {
    SCOPED_TRACE(call.what);
    dir.Write(kFile, "page");
    PlatFaultArm(1, EIO);
    EXPECT_TRUE(call.fails());
    EXPECT_TRUE(PlatFaultFired());
    // Nothing was done: the failure came before the call reached the file system.
    PlatFaultDisarm();
    EXPECT_EQ("page", dir.Read(kFile));
    EXPECT_FALSE(dir.Exists(kOther));
    EXPECT_FALSE(dir.Exists("made"));
  }
}

TEST(FaultInjector, FailsTheArmedCallOnceAndCountsEveryCall) {
  TempDir dir;
  ScopedCurrentDir here(dir.path);
  Disarmed disarmed;
  dir.Write(kFile, "page");
  PlatFaultArm(2, EACCES);
  EXPECT_TRUE(PlatFileExists(kFile));
  EXPECT_FALSE(PlatFaultFired());
  EXPECT_EQ(EACCES, PlatRenameFile(kFile, kOther));
  EXPECT_TRUE(PlatFaultFired());
  EXPECT_TRUE(PlatFileExists(kFile)) << "a call fails once only";
  EXPECT_EQ(0, PlatRenameFile(kFile, kOther));
  EXPECT_EQ(4, PlatFaultCallCount());

  // Calls that cannot fail are not counted; arming again starts the count afresh.
  PlatFaultArm(0, EIO);
  PlatNow();
  PlatSameState(PlatFileState{}, PlatFileState{});
  EXPECT_TRUE(PlatNameFits(kFile));
  EXPECT_EQ(0, PlatFaultCallCount());
  EXPECT_TRUE(PlatFileExists(kOther));
  EXPECT_EQ(1, PlatFaultCallCount());
  EXPECT_FALSE(PlatFaultFired()) << "call 0 only counts";

  PlatFaultDisarm();
  EXPECT_TRUE(PlatFileExists(kOther));
  EXPECT_EQ(1, PlatFaultCallCount()) << "a disarmed injector counts no more";
}

// Persistently armed, the call and every later one fail, the earlier ones not; arming once again
// ends it, and so does disarming.
TEST(FaultInjector, FailsEveryCallFromThePersistentlyArmedOne) {
  Disarmed disarmed;
  PlatFileId id;
  PlatFaultArmPersistent(3, EACCES);
  for (long call = 1; call <= 5; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    EXPECT_EQ(call >= 3 ? EACCES : 0, PlatCurrentDirectoryId(&id));
    EXPECT_EQ(call >= 3, PlatFaultFired());
  }
  EXPECT_EQ(5, PlatFaultCallCount());
  PlatFaultArm(0, EIO);
  EXPECT_EQ(0, PlatCurrentDirectoryId(&id)) << "armed anew";
  PlatFaultArmPersistent(1, EIO);
  PlatFaultDisarm();
  EXPECT_EQ(0, PlatCurrentDirectoryId(&id)) << "disarmed";
}

TEST(FaultInjector, CountsTheCallsOfEveryThread) {
  Disarmed disarmed;
  PlatFaultArm(0, EIO);
  PlatThread* thread = PlatStartThread([] {
    char out[1024];
    return PlatCurrentDirectory(out, sizeof out);
  });
  ASSERT_NE(nullptr, thread);
  ASSERT_EQ(kPlatWaitSignalled, PlatWaitThread(thread, 10000));
  // The start, the thread's own call, the wait: the thread functions count once each, whatever
  // they use inside.
  EXPECT_EQ(3, PlatFaultCallCount());
  PlatFaultDisarm();
  PlatCloseThread(thread);
}

TEST(PlatformErrors, CurrentDirectoryThatDoesNotFitIsAnErrorNumber) {
  char out[1];
  EXPECT_EQ(ERANGE, PlatCurrentDirectory(out, sizeof out));
}
