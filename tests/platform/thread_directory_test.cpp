// thread_directory_test.cpp: threads with directories of their own work in them by bare names at
// the same time, each seeing only its own folder, while the process's current directory and the
// threads without one stay as they were.
#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/faults.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

std::string CurrentDirectory() {
  char out[kPlatThreadPathMax + 1];
  return PlatCurrentDirectory(out, sizeof out) == 0 ? std::string(out) : std::string("(none)");
}

// The process's current directory, as a thread without a directory of its own sees it.
std::string ProcessDirectory() {
  std::string seen;
  std::thread([&seen] { seen = CurrentDirectory(); }).join();
  return seen;
}

// How the system names path once it is the current directory (links resolved, letter case and
// separators as it keeps them): what a thread directory is to be named as. It moves the process's
// current directory for a moment, so it is asked before any other thread runs.
std::string SystemNameOf(const std::string& path) {
  ScopedCurrentDir there(path);
  return ProcessDirectory();
}

std::string FullPath(const char* name) {
  char out[kPlatThreadPathMax + 1];
  size_t length = PlatFullPath(name, out, sizeof out);
  return length > 0 && length < sizeof out ? std::string(out, length) : std::string("(none)");
}

// The calling thread back in the process's directory at the end of a test, whatever it asserted.
struct ThreadDirectoryLeft {
  ~ThreadDirectoryLeft() { PlatUseThreadDirectory(nullptr); }
};

struct Disarmed {
  ~Disarmed() { PlatFaultDisarm(); }
};

// The current directory's entries, directories marked with a '/' at the end.
std::set<std::string> Listed() {
  std::set<std::string> names;
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirst(&entry);
  if (!listing) return names;
  do {
    std::string name = entry.name;
    if (name != "." && name != "..") names.insert(name + (entry.is_directory ? "/" : ""));
  } while (PlatListNext(listing, &entry));
  PlatListClose(listing);
  return names;
}

std::string ReadAll(const char* name) {
  FILE* file = PlatOpenFile(name, "rb");
  if (!file) return "(missing)";
  std::string bytes;
  char buffer[256];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  fclose(file);
  return bytes;
}

bool WriteNew(const char* name, const std::string& bytes) {
  FILE* file = PlatCreateNewFile(name);
  if (!file) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

bool SameId(const PlatFileId& a, const PlatFileState& b) { return a.volume == b.volume && a.index == b.index; }

// One page converted in place with a backup, by bare names only, as the engine does it beside a
// page in its folder; the first thing that went wrong, or "".
std::string ConvertPage(const std::string& text, const PlatFileState& folder) {
  if (!WriteNew("~tempfil.$$$", text)) return "create ~tempfil.$$$";
  int removed = PlatRemoveFile("page.html.bak");
  if (removed != 0 && removed != ENOENT) return "remove the old backup";
  if (PlatLinkFile("page.html", "page.html.bak") != 0) return "link the backup";
  if (PlatReplaceFile("~tempfil.$$$", "page.html") != 0) return "replace the page";
  if (ReadAll("page.html") != text) return "read the page back";
  if (PlatKindOf("page.html") != kPlatNameFile || PlatKindOf("~tempfil.$$$") != kPlatNameMissing ||
      PlatKindOf("sub") != kPlatNameDirectory)
    return "kinds of the names";
  if (!PlatFileExists("page.html.bak") || PlatSameFile("page.html", "page.html.bak")) return "the backup";
  PlatFileState state;
  if (!PlatStateOfName("page.html", &state) || state.size != text.size()) return "state of the page";
  if (PlatRenameFile("page.html.bak", "kept.bak") != 0) return "rename the backup";
  if (Listed() != std::set<std::string>{"kept.bak", "page.html", "sub/"}) return "listing";
  if (PlatRemoveFile("kept.bak") != 0) return "remove the backup";
  PlatFileId id;
  if (PlatCurrentDirectoryId(&id) != 0 || !SameId(id, folder)) return "identity of the directory";
  if (!PlatIsWithin("sub", ".")) return "sub within the directory";
  return "";
}

}  // namespace

TEST(ThreadDirectory, ThreadsWorkInTheirOwnFoldersAtTheSameTime) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  TempDir process_dir;
  process_dir.Write("page.html", "the process's page");
  ScopedCurrentDir here(process_dir.path);
  const std::string process = CurrentDirectory();

  std::vector<std::unique_ptr<TempDir>> folders;
  std::vector<PlatFileState> identities(kThreads);
  std::vector<std::string> names(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    folders.push_back(std::make_unique<TempDir>());
    ASSERT_TRUE(PlatStateOfName(folders[i]->path.c_str(), &identities[i]));
    names[i] = SystemNameOf(folders[i]->path);
  }
  std::vector<std::string> problems(kThreads);
  std::atomic<int> ready{0};
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      std::string& problem = problems[i];
      const std::string& folder = folders[i]->path;
      if (int error = PlatUseThreadDirectory(folder.c_str())) {
        problem = "use the directory: " + std::to_string(error);
      } else if (!WriteNew("page.html", "original") || PlatCreateDirectory("sub") != 0) {
        problem = "set up the folder";
      }
      // Every thread starts its rounds together with the others, so that they overlap.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds && problem.empty(); ++round) {
        problem = ConvertPage("thread " + std::to_string(i) + " round " + std::to_string(round), identities[i]);
      }
      if (problem.empty() && CurrentDirectory() != names[i]) problem = "current directory";
      if (problem.empty() && FullPath("page.html") != names[i] + kPlatSeparator + "page.html") problem = "full path";
      PlatUseThreadDirectory(nullptr);
      running.fetch_sub(1);
    });
  }
  // Meanwhile this thread, which has no directory of its own, keeps the process's view.
  bool main_view_kept = true;
  while (running.load() > 0) {
    main_view_kept = main_view_kept && ReadAll("page.html") == "the process's page" && CurrentDirectory() == process;
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_TRUE(main_view_kept);
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE("thread " + std::to_string(i));
    EXPECT_EQ("", problems[i]);
    std::map<std::string, std::string> expected{{"page.html", "thread " + std::to_string(i) + " round " +
                                                                  std::to_string(kRounds - 1)}};
    EXPECT_EQ(expected, folders[i]->Tree()) << "each folder holds only its own thread's files";
  }
  EXPECT_EQ(process, CurrentDirectory());
  EXPECT_EQ((std::map<std::string, std::string>{{"page.html", "the process's page"}}), process_dir.Tree());
  EXPECT_EQ(std::set<std::string>{"page.html"}, Listed());
}

TEST(ThreadDirectory, CurrentDirectoryFunctionsNameTheThreadsOwn) {
  TempDir dir, process_dir, elsewhere;
  dir.Write("sub/x.htm", "x");
  elsewhere.Write("a.htm", "elsewhere");
  ScopedCurrentDir here(process_dir.path);
  ThreadDirectoryLeft left;
  const std::string process = CurrentDirectory();
  const std::string own = SystemNameOf(dir.path);
  const std::string sub = own + kPlatSeparator + "sub";

  for (const std::string& spelt : {dir.path, dir.path + kPlatSeparator}) {
    SCOPED_TRACE(spelt);
    ASSERT_EQ(0, PlatUseThreadDirectory(spelt.c_str()));
    EXPECT_EQ(own, CurrentDirectory());
    EXPECT_EQ(sub + kPlatSeparator + "x.htm", FullPath((std::string("sub") + kPlatSeparator + "x.htm").c_str()));
    EXPECT_EQ(SystemNameOf(dir.Join("..")), FullPath(".."));
    EXPECT_EQ(process, ProcessDirectory());
  }

  // A change of directory moves the thread's own, never the process's.
  ASSERT_EQ(0, PlatChangeDirectory("sub"));
  EXPECT_EQ(sub, CurrentDirectory());
  EXPECT_TRUE(PlatFileExists("x.htm"));
  EXPECT_EQ(std::set<std::string>{"x.htm"}, Listed());
  EXPECT_EQ(process, ProcessDirectory());
  EXPECT_EQ(ENOENT, PlatChangeDirectory("missing"));
  EXPECT_NE(0, PlatChangeDirectory("x.htm")) << "a file is no directory";
  EXPECT_EQ(sub, CurrentDirectory()) << "a failed change leaves the directory where it was";
  ASSERT_EQ(0, PlatChangeDirectory(".."));
  EXPECT_EQ(own, CurrentDirectory());
  ASSERT_EQ(0, PlatChangeDirectory(sub.c_str()));
  EXPECT_EQ(sub, CurrentDirectory());

  // Absolute names are taken as they are.
  const std::string absolute = elsewhere.Join("a.htm");
  EXPECT_TRUE(PlatFileExists(absolute.c_str()));
  EXPECT_EQ("elsewhere", ReadAll(absolute.c_str()));
  EXPECT_EQ(SystemNameOf(elsewhere.path) + kPlatSeparator + "a.htm", FullPath(absolute.c_str()));
  EXPECT_FALSE(PlatFileExists("a.htm"));

  // "" and nullptr go back to the process's directory.
  for (const char* back : {"", static_cast<const char*>(nullptr)}) {
    ASSERT_EQ(0, PlatChangeDirectory(sub.c_str()));
    ASSERT_EQ(0, PlatUseThreadDirectory(back));
    EXPECT_EQ(process, CurrentDirectory());
    EXPECT_FALSE(PlatFileExists("x.htm"));
    EXPECT_EQ(std::set<std::string>{}, Listed());
    ASSERT_EQ(0, PlatUseThreadDirectory(dir.path.c_str()));
  }
  EXPECT_EQ(process, ProcessDirectory());
}

TEST(ThreadDirectory, RefusedDirectoryKeepsTheOneThreadHad) {
  TempDir dir, other;
  dir.Write("file.htm", "f");
  ThreadDirectoryLeft left;
  Disarmed disarmed;
  ASSERT_EQ(0, PlatUseThreadDirectory(dir.path.c_str()));
  const std::string own = CurrentDirectory();
  struct Refusal {
    std::string directory;
    int error;
  };
  const Refusal refusals[] = {
      {"relative", EINVAL},
      {dir.Join("missing"), ENOENT},
#ifdef _WIN32
      {dir.Join("file.htm"), EINVAL},  // as the runtime's change of directory numbers it
#else
      {dir.Join("file.htm"), ENOTDIR},
#endif
      {dir.path + kPlatSeparator + std::string(kPlatThreadPathMax + 1, 'a'), ENAMETOOLONG},
#ifdef _WIN32
      {"\\relative", EINVAL},
      {dir.path.substr(0, 2) + "relative", EINVAL},
#endif
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.directory);
    EXPECT_EQ(refusal.error, PlatUseThreadDirectory(refusal.directory.c_str()));
    EXPECT_EQ(own, CurrentDirectory());
  }
  // A call that can fail: the fault injector counts it once and fails it as it fails.
  PlatFaultArm(1, EIO);
  EXPECT_EQ(EIO, PlatUseThreadDirectory(other.path.c_str()));
  EXPECT_EQ(1, PlatFaultCallCount());
  PlatFaultDisarm();
  EXPECT_EQ(own, CurrentDirectory());
}

TEST(ThreadDirectory, FailedChangeReportsWhatTheProcessWouldReport) {
  TempDir dir;
  dir.Write("file.htm", "f");
  dir.Write("locked/x.htm", "x");
  ScopedCurrentDir here(dir.path);
  ThreadDirectoryLeft left;
#ifndef _WIN32
  chmod(dir.Join("locked").c_str(), 0);
#endif
  for (const char* target : {"missing", "file.htm", "locked"}) {
    SCOPED_TRACE(target);
    int by_process = PlatChangeDirectory(target);
    if (by_process == 0) {
      ASSERT_EQ(0, PlatChangeDirectory(dir.path.c_str()));
    }
    ASSERT_EQ(0, PlatUseThreadDirectory(dir.path.c_str()));
    int by_thread = PlatChangeDirectory(target);
    EXPECT_EQ(by_process, by_thread);
    if (by_thread != 0) {
      EXPECT_EQ(SystemNameOf(dir.path), CurrentDirectory()) << "a failed change leaves the directory where it was";
    }
    ASSERT_EQ(0, PlatUseThreadDirectory(nullptr));
  }
}

namespace {
// One call of the layer on a name; true when it failed with ENAMETOOLONG in its own way.
struct LongNameCall {
  const char* what;
  std::function<bool(const char*)> refuses;
};

bool ErrnoIsTooLong() { return errno == ENAMETOOLONG; }

const LongNameCall kLongNameCalls[] = {
    {"PlatOpenFile", [](const char* name) { errno = 0; return !PlatOpenFile(name, "wb") && ErrnoIsTooLong(); }},
    {"PlatCreateNewFile", [](const char* name) { errno = 0; return !PlatCreateNewFile(name) && ErrnoIsTooLong(); }},
    {"PlatRemoveFile", [](const char* name) { return PlatRemoveFile(name) == ENAMETOOLONG; }},
    {"PlatRenameFile", [](const char* name) { return PlatRenameFile("page.htm", name) == ENAMETOOLONG; }},
    {"PlatReplaceFile", [](const char* name) { return PlatReplaceFile("page.htm", name) == ENAMETOOLONG; }},
    {"PlatLinkFile", [](const char* name) { return PlatLinkFile("page.htm", name) == ENAMETOOLONG; }},
    {"PlatChangeDirectory", [](const char* name) { return PlatChangeDirectory(name) == ENAMETOOLONG; }},
    {"PlatCreateDirectory",
     [](const char* name) {
       return PlatCreateDirectory(name) == kPlatErrorFilenameExcedRange &&
              PlatLastError() == kPlatErrorFilenameExcedRange;
     }},
    {"PlatStateOfName",
     [](const char* name) {
       PlatFileState state;
       errno = 0;
       return !PlatStateOfName(name, &state) && ErrnoIsTooLong();
     }},
    {"PlatKindOf", [](const char* name) { return PlatKindOf(name) == kPlatNameUnknown; }},
    {"PlatFileExists", [](const char* name) { return !PlatFileExists(name); }},
#ifdef _WIN32
    // Only the Windows call is handed the joined name; elsewhere the full path is text alone.
    {"PlatFullPath", [](const char* name) { char out[1024]; return PlatFullPath(name, out, sizeof out) == 0; }},
#endif
};

// A relative name that makes, under the thread directory own (with no separator at its end), a
// full path of length characters; of short components, so that only the whole path is too long.
std::string NameMaking(size_t length, const std::string& own) {
  std::string name;
  size_t wanted = length - own.size() - 1;
  for (size_t at = 0; at < wanted; ++at) name += at % 100 == 99 && at + 1 < wanted ? kPlatSeparator : 'n';
  return name;
}
}  // namespace

TEST(ThreadDirectory, PathTooLongForTheSystemFailsWithoutBeingCut) {
  TempDir dir;
  dir.Write("page.htm", "page");
  ThreadDirectoryLeft left;
  ASSERT_EQ(0, PlatUseThreadDirectory(dir.path.c_str()));
  const std::string own = CurrentDirectory();
  // One character beyond the longest path a name may make.
  const std::string too_long = NameMaking(kPlatThreadPathMax + 1, own);
  ASSERT_EQ(kPlatThreadPathMax + 1, own.size() + 1 + too_long.size());
  for (const LongNameCall& call : kLongNameCalls) {
    SCOPED_TRACE(call.what);
    EXPECT_TRUE(call.refuses(too_long.c_str()));
  }
  EXPECT_EQ("page", dir.Read("page.htm"));
  EXPECT_EQ((std::map<std::string, std::string>{{"page.htm", "page"}}), dir.Tree()) << "nothing made under a cut name";
  EXPECT_EQ(own, CurrentDirectory());
#ifdef _WIN32
  // The longest that fits is used whole: a file of a single name that makes a path of 259.
  std::string longest(kPlatThreadPathMax - own.size() - 1, 'n');
  ASSERT_LE(longest.size(), 255u) << "the scratch folder leaves room for one component only";
  ASSERT_TRUE(WriteNew(longest.c_str(), "longest"));
  EXPECT_EQ("longest", dir.Read(longest));
  EXPECT_EQ(0, PlatRemoveFile(longest.c_str()));
#endif
}

#ifdef _WIN32
TEST(ThreadDirectory, NamesOnTheDriveOfTheThreadDirectory) {
  TempDir dir, process_dir;
  dir.Write("sub/x.htm", "x");
  ScopedCurrentDir here(process_dir.path);
  ThreadDirectoryLeft left;
  const std::string process = CurrentDirectory();
  ASSERT_EQ(0, PlatUseThreadDirectory(dir.path.c_str()));
  const std::string own = CurrentDirectory();
  const std::string drive = own.substr(0, 2);

  // One separator: the root of the thread directory's drive; its drive without one: the thread's.
  EXPECT_EQ(drive + "\\x.htm", FullPath("\\x.htm"));
  EXPECT_EQ(own + "\\x.htm", FullPath((drive + "x.htm").c_str()));

  // The walk's way of entering a folder: the drive, then the path on it from its root.
  const int drive_number = toupper(static_cast<unsigned char>(drive[0])) - 'A' + 1;
  ASSERT_EQ(0, PlatChangeDrive(drive_number));
  EXPECT_EQ(own, CurrentDirectory()) << "the drive it is on already keeps its directory";
  ASSERT_EQ(0, PlatChangeDirectory((own.substr(2) + "\\sub").c_str()));
  EXPECT_EQ(own + "\\sub", CurrentDirectory());
  EXPECT_TRUE(PlatFileExists("x.htm"));
  EXPECT_EQ(process, ProcessDirectory());
}
#endif
