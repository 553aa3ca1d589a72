// walk_entries_test.cpp: which listed entries the walk takes as pages or directories, which it
// leaves out and names, and how a folder's name reaches the URL arithmetic.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/job_handover.h"
#include "job/job_messages.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
// The walk the test prepared last (PrepareWalk).
Walk* walk = nullptr;

constexpr long kBound = 10000;  // only keeps a broken walk from hanging the test program
const std::string kLinkPage = "<a href=\"/docs/x.html\">";

// Every skipped or failed entry the front end was told of: path, and reason or error number.
std::set<std::pair<std::string, std::string>> Notes(const std::string& kind) {
  std::set<std::pair<std::string, std::string>> notes;
  for (const HostCall& call : HostCallsOf(kind))
    notes.insert({call.text, kind == "failed" ? std::to_string(call.number) : call.caption});
  return notes;
}

class WalkEntries : public testing::Test {
 protected:
  void SetUp() override {
    ResetScriptedHost();
    ResetSettings();
    // A page that fails is passed over: no test waits for an answer nobody gives.
    settings_store.corrupt_files_action = kErrorsSkip;
    ResetJobSignals();
    ReplaceRedirectionHistory(HistoryList{});
  }
  void TearDown() override {
    scan_directory_id = PlatCurrentDirectoryId;
    ReplaceRedirectionHistory(HistoryList{});
    if (LogIsOpen()) LogStop(0, 0, 0, 0);
  }
  // The counting pass's count; it names nothing.
  int32_t Count(const std::string& web_root, const char* filter, ScanResult expected = kScanDone) {
    walk = &PrepareWalkAt(web_root, "", filter, true);
    int32_t count = 0;
    EXPECT_EQ(expected, ScanDirectory(*walk, &count));
    EXPECT_TRUE(HostCallsOf("skipped").empty() && HostCallsOf("failed").empty())
        << "the counting pass names nothing: each entry is named once per run";
    return count;
  }
  ScanResult Process(const std::string& web_root, const char* filter) {
    walk = &PrepareWalkAt(web_root, "", filter, true);
    return ScanDirectory(*walk, nullptr);
  }
  void RedirectInto(const std::string& directory) {
    settings_store.results_redirection = 1;
    fs::create_directories(directory);
    HistoryList history;
    history.entries.push_back(directory);
    ReplaceRedirectionHistory(std::move(history));
  }
  KeepCurrentDir kept;
  TempDir dir;
  TempDir out;  // a redirection directory outside the web root
};

// Two directories that stand for one, as a bind mount or a hard-linked directory makes them.
int SameIdentityForTwins(PlatFileId* id) {
  char cwd[1024];
  if (PlatCurrentDirectory(cwd, sizeof cwd) != 0) return EIO;
  std::string path = cwd;
  if (path.size() > 5 && path.compare(path.size() - 5, 5, "twin2") == 0) path.back() = '1';
  id->volume = 7;
  id->index = std::hash<std::string>()(path);
  return 0;
}
}  // namespace

TEST_F(WalkEntries, DirectoryReachedTwiceIsWalkedOnce) {
  dir.Write("top.htm", kLinkPage);
  dir.Write("twin1/p.htm", kLinkPage);
  dir.Write("twin2/p.htm", kLinkPage);
  scan_directory_id = SameIdentityForTwins;
  EXPECT_EQ(2, Count(dir.path, "*.htm"));
  EXPECT_EQ(2, Count(dir.path, "*.htm")) << "each pass starts with nothing walked";

  ResetScriptedHost();
  EXPECT_EQ(kScanDone, Process(dir.path, "*.htm"));
  const bool first_is_1 = dir.Read("twin1/p.htm") != kLinkPage;
  const std::string second = first_is_1 ? "twin2" : "twin1";
  EXPECT_EQ(kLinkPage, dir.Read(second + "/p.htm")) << "the second path to it is not walked";
  EXPECT_NE(kLinkPage, dir.Read((first_is_1 ? "twin1" : "twin2") + std::string("/p.htm")));
  EXPECT_EQ((std::set<std::pair<std::string, std::string>>{
                {dir.Join(second), "a directory reached before by another path"}}),
            Notes("skipped"));
  EXPECT_TRUE(Notes("failed").empty());
}

TEST_F(WalkEntries, WorkingNamesAreNeverPagesWhateverTheFilter) {
  // The leftovers of a crash lie in a folder of their own: beside them the conversion refuses
  // every page, which is not the walk's part.
  dir.Write("a.htm", kLinkPage);
  dir.Write("crashed/~tempfil.$$$", "left by a crash");
  dir.Write("crashed/~TEMPOLD.$$$", "may be the only copy of a page");
  struct Case {
    const char* filter;
    int32_t pages;
  } cases[] = {{"*.*", 1}, {"*", 1}, {"~temp*", 0}, {"*.$$$", 0}};
  for (const Case& c : cases) {
    ResetScriptedHost();
    EXPECT_EQ(c.pages, Count(dir.path, c.filter)) << c.filter;
  }
  ResetScriptedHost();
  EXPECT_EQ(kScanDone, Process(dir.path, "*.*"));
  EXPECT_EQ("left by a crash", dir.Read("crashed/~tempfil.$$$"));
  EXPECT_EQ("may be the only copy of a page", dir.Read("crashed/~TEMPOLD.$$$"));
  EXPECT_EQ("<a href=\"docs/x.html\">", dir.Read("a.htm"));
  EXPECT_EQ(1, walk->statistics.files_processed);
  const std::string reason = "a working file of the conversion, never taken as a page";
  EXPECT_EQ((std::set<std::pair<std::string, std::string>>{{dir.Join("crashed/~tempfil.$$$"), reason},
                                                           {dir.Join("crashed/~TEMPOLD.$$$"), reason}}),
            Notes("skipped"));
}

// Each page that went through is named once, with the URLs converted in it; one that failed is
// not, and the counting pass names none.
TEST_F(WalkEntries, PagesThatWentThroughAreNamedWithTheirUrls) {
  dir.Write("two.htm", "<a href=\"/a.html\"><img src=\"/b.gif\">");
  dir.Write("none.htm", "<p>no link</p>");
  dir.Write("docs/blocked.htm", kLinkPage);
  out.Write("docs", "a file where the tree's folder belongs");
  RedirectInto(out.path);
  EXPECT_EQ(3, Count(dir.path, "*.htm"));
  EXPECT_TRUE(HostCallsOf("page").empty());
  ResetScriptedHost();
  // The front end passes the failed page over, as in skip mode, so the walk goes on.
  scripted_host.on_message = [](unsigned message, uintptr_t, intptr_t) {
    if (message == WM_JOB_FILE_ERROR) PlatSetEvent(continue_event);
  };
  EXPECT_EQ(kScanFileErrors, Process(dir.path, "*.htm"));
  scripted_host.on_message = nullptr;
  std::set<std::pair<std::string, int64_t>> named;
  for (const HostCall& call : HostCallsOf("page")) named.insert({call.text, call.count});
  EXPECT_EQ((std::set<std::pair<std::string, int64_t>>{{dir.Join("two.htm"), 2}, {dir.Join("none.htm"), 0}}), named);
  EXPECT_EQ(2u, HostCallsOf("page").size()) << "each page once";
  EXPECT_EQ("<a href=\"a.html\"><img src=\"b.gif\">", out.Read("two.htm"));
}

#ifndef _WIN32

namespace {
// Runs the processing pass on a thread: a page that blocks its reader (a named pipe) would hold
// the test for ever; past the bound the pipe is given a writer and closed so that the pass ends.
ScanResult ProcessWithin(const std::vector<std::string>& pipes) {
  static ScanResult result;
  PlatThread* worker = PlatStartThread([] {
    result = ScanDirectory(*walk, nullptr);
    return 0;
  });
  if (!worker) return kScanFailed;
  bool ended = PlatWaitThread(worker, kBound) == kPlatWaitSignalled;
  if (!ended) {
    for (const std::string& pipe : pipes) {
      int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
    PlatWaitThread(worker, kPlatInfinite);
  }
  PlatCloseThread(worker);
  EXPECT_TRUE(ended) << "the pass hung on a page that is not a regular file";
  return result;
}
}  // namespace

TEST_F(WalkEntries, OnlyRegularFilesArePages) {
  dir.Write("a.htm", kLinkPage);
  ASSERT_EQ(0, mkfifo(dir.Join("fifo.htm").c_str(), 0644));
  ASSERT_EQ(0, mkfifo(dir.Join("fifo.txt").c_str(), 0644));  // not matched: not named either
  fs::create_symlink("/dev/zero", dir.Join("zero.htm"));
  fs::create_symlink(dir.Join("nowhere"), dir.Join("dangling.htm"));
  EXPECT_EQ(1, Count(dir.path, "*.htm"));

  for (bool redirecting : {false, true}) {
    SCOPED_TRACE(redirecting ? "redirection" : "in place");
    ResetScriptedHost();
    dir.Write("a.htm", kLinkPage);
    if (redirecting) RedirectInto(out.path);
    walk = &PrepareWalkAt(dir.path, "", "*.htm", true);
    EXPECT_EQ(kScanDone, ProcessWithin({dir.Join("fifo.htm")}));
    EXPECT_EQ(1, walk->statistics.files_processed);
    EXPECT_EQ("<a href=\"docs/x.html\">", redirecting ? out.Read("a.htm") : dir.Read("a.htm"));
    const std::string to_other = "a symbolic link to something that is not a regular file";
    EXPECT_EQ((std::set<std::pair<std::string, std::string>>{{dir.Join("fifo.htm"), "not a regular file"},
                                                             {dir.Join("zero.htm"), to_other},
                                                             {dir.Join("dangling.htm"), to_other}}),
              Notes("skipped"));
    EXPECT_FALSE(out.Exists("zero.htm") || out.Exists("fifo.htm") || out.Exists("dangling.htm"));
    EXPECT_TRUE(fs::is_fifo(dir.Join("fifo.htm")));
  }
}

TEST_F(WalkEntries, LinksMetDuringTheWalkAreNotFollowed) {
  // web/up leads back into the web root, web/elsewhere outside it; web/link.htm is a page that
  // is a link to a page outside.
  dir.Write("web/top.htm", kLinkPage);
  dir.Write("web/docs/in.htm", kLinkPage);
  dir.Write("outside/o.htm", kLinkPage);
  fs::create_symlink("..", dir.Join("web/up"));
  fs::create_symlink(dir.Join("outside"), dir.Join("web/docs/elsewhere"));
  fs::create_symlink(dir.Join("outside/o.htm"), dir.Join("web/link.htm"));
  fs::create_symlink(dir.Join("web"), dir.Join("weblink"));
  const std::string to_directory = "a symbolic link to a directory, which is not followed";
  const std::set<std::pair<std::string, std::string>> directory_links = {
      {dir.Join("web/up"), to_directory}, {dir.Join("web/docs/elsewhere"), to_directory}};

  // In place the link page is left as it is.
  std::string web_root = dir.Join("web");
  EXPECT_EQ(2, Count(web_root, "*.htm"));
  ResetScriptedHost();
  EXPECT_EQ(kScanDone, Process(web_root, "*.htm"));
  EXPECT_EQ("<a href=\"docs/x.html\">", dir.Read("web/top.htm"));
  EXPECT_EQ("<a href=\"x.html\">", dir.Read("web/docs/in.htm"));
  EXPECT_EQ(kLinkPage, dir.Read("outside/o.htm")) << "nothing outside the web root is rewritten";
  EXPECT_TRUE(fs::is_symlink(dir.Join("web/link.htm")));
  auto expected = directory_links;
  expected.insert({dir.Join("web/link.htm"), "a symbolic link, left as it is when pages are converted in place"});
  EXPECT_EQ(expected, Notes("skipped"));

  // Redirected, the tree gets the link page's converted text as a file of its own.
  ResetScriptedHost();
  dir.Write("web/top.htm", kLinkPage);
  RedirectInto(out.path);
  EXPECT_EQ(3, Count(web_root, "*.htm"));
  ResetScriptedHost();
  EXPECT_EQ(kScanDone, Process(web_root, "*.htm"));
  EXPECT_EQ("<a href=\"docs/x.html\">", out.Read("link.htm"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out.Join("link.htm"))));
  EXPECT_EQ(kLinkPage, dir.Read("outside/o.htm"));
  EXPECT_FALSE(out.Exists("up") || out.Exists("docs/elsewhere"));
  EXPECT_EQ(directory_links, Notes("skipped"));

  // A web root given through a link is walked as usual.
  settings_store.results_redirection = 0;
  ResetScriptedHost();
  EXPECT_EQ(2, Count(dir.Join("weblink"), "*.htm"));
}

namespace {
// Makes path a directory in the form the walk sees: its own '\' and '?' kept in the name.
void WriteRaw(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
std::string ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST_F(WalkEntries, BackslashOrQuestionMarkInAFolderNameKeepsItsDepth) {
  const std::string root = dir.path + "/";
  for (const char* folder : {"q?dir", "back\\slash", "Mixed\\Case?"}) {
    WriteRaw(root + folder + "/p.html", kLinkPage);
    WriteRaw(root + folder + "/deeper/p.html", kLinkPage);
  }
  struct Case {
    bool redirecting;
    std::string in;  // where the results are read: the web root or the tree
  } cases[] = {{false, root}, {true, out.path + "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirecting ? "redirection" : "in place");
    ResetScriptedHost();
    if (c.redirecting) {
      for (const char* folder : {"q?dir", "back\\slash", "Mixed\\Case?"}) {
        WriteRaw(root + folder + "/p.html", kLinkPage);
        WriteRaw(root + folder + "/deeper/p.html", kLinkPage);
      }
      RedirectInto(out.path);
    }
    EXPECT_EQ(kScanDone, Process(dir.path, "*.html"));
    for (const char* folder : {"q?dir", "back\\slash", "Mixed\\Case?"}) {
      EXPECT_EQ("<a href=\"../docs/x.html\">", ReadRaw(c.in + folder + "/p.html")) << folder;
      EXPECT_EQ("<a href=\"../../docs/x.html\">", ReadRaw(c.in + folder + "/deeper/p.html")) << folder;
    }
  }
  // The arithmetic's form: separators '\', the name's own '\' and '?' as a URL writes them; the
  // tree's form keeps the name as it is.
  walk = &PrepareWalkAt(dir.path, "Mixed\\Case?/deeper", "*.html", true);
  EXPECT_STREQ("\\mixed%5ccase%3f\\deeper\\", walk->relative_dir);
  EXPECT_STREQ("/Mixed\\Case?/deeper/", walk->tree_dir);
}

TEST_F(WalkEntries, FolderWhoseUrlFormDoesNotFitIsAFileError) {
  // 100 backslashes fit the path buffer but not relative_dir, where each takes three characters.
  const std::string folder(100, '\\');
  WriteRaw(dir.path + "/" + folder + "/p.html", kLinkPage);
  dir.Write("top.html", kLinkPage);
  // The folder left out is one entry of the count, as the progress shows it.
  EXPECT_EQ(2, Count(dir.path, "*.html", kScanFileErrors));
  ResetScriptedHost();
  // It is put to the window as a file error, which this stand-in answers at once with Yes.
  std::vector<std::pair<std::string, int>> asked;
  scripted_host.on_message = [&asked](unsigned message, uintptr_t wparam, intptr_t lparam) {
    if (message != WM_JOB_FILE_ERROR) return;
    asked.push_back({reinterpret_cast<const char*>(wparam), static_cast<int>(lparam)});
    PlatSetEvent(continue_event);
  };
  EXPECT_EQ(kScanFileErrors, Process(dir.path, "*.html"));
  EXPECT_EQ(kLinkPage, ReadRaw(dir.path + "/" + folder + "/p.html")) << "never converted at a wrong depth";
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{dir.path + "/" + folder, ENAMETOOLONG}}), asked);
  EXPECT_EQ(2, walk->statistics.files_processed);
  EXPECT_STREQ("\\", walk->relative_dir) << "the web root's form is back";
}

namespace {
// An unprivileged user for the time of a test, for what root may always do.
struct AsUnprivileged {
  static constexpr uid_t kUid = 48213;
  AsUnprivileged() { switched = geteuid() == 0 && seteuid(kUid) == 0; }
  ~AsUnprivileged() {
    if (switched) {
      EXPECT_EQ(0, seteuid(0));
    }
  }
  bool switched = false;
};

// A fresh scratch folder that any user can search, whatever TMPDIR is.
struct SearchableTemp {
  SearchableTemp() {
    char name[] = "/tmp/zolvane-walk-XXXXXX";
    if (mkdtemp(name)) path = name;
    if (!path.empty()) chmod(path.c_str(), 0755);
  }
  ~SearchableTemp() {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(path, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path, error);
  }
  std::string path;
};
}  // namespace

TEST_F(WalkEntries, DirectoryThatCanBeEnteredButNotListedIsAFileError) {
  SearchableTemp base;
  ASSERT_FALSE(base.path.empty());
  WriteRaw(base.path + "/a.htm", kLinkPage);
  WriteRaw(base.path + "/locked/b.htm", kLinkPage);
  if (geteuid() == 0) {
    // The switched user converts the pages it can list.
    for (const auto& entry : fs::recursive_directory_iterator(base.path))
      ASSERT_EQ(0, lchown(entry.path().c_str(), AsUnprivileged::kUid, AsUnprivileged::kUid));
    ASSERT_EQ(0, chown(base.path.c_str(), AsUnprivileged::kUid, AsUnprivileged::kUid));
  }
  const std::string locked = base.path + "/locked";
  ASSERT_EQ(0, chmod(locked.c_str(), 0300));
  TempDir log_dir;
  log_path = log_dir.Join("zolvane.log");
  settings_store.logging = 1;
  ASSERT_EQ(0, LogStart());  // opened before the switch: the log's folder is root's

  // The switched user may be unable to search the path of the directory the test ran in (a clone
  // in a private home folder): it starts in the scratch tree, and the fixture goes back as root.
  ASSERT_EQ(0, PlatChangeDirectory(base.path.c_str()));
  {
    AsUnprivileged user;
    int probe = PlatChangeDirectory(locked.c_str());
    PlatDirEntry entry;
    int error = 0;
    PlatListing* listing = PlatListFirst(&entry, &error);
    PlatListClose(listing);
    PlatChangeDirectory(base.path.c_str());
    if (probe != 0 || listing || error != EACCES) GTEST_SKIP() << "this process can list a directory of mode 0300";

    int32_t count = 0;
    walk = &PrepareWalkAt(base.path, "", "*.htm", true);
    EXPECT_EQ(kScanFileErrors, ScanDirectory(*walk, &count));
    EXPECT_EQ(1, count);
    ResetScriptedHost();
    walk = &PrepareWalkAt(base.path, "", "*.htm", true);
    EXPECT_EQ(kScanFileErrors, ScanDirectory(*walk, nullptr)) << "never a clean finish";
  }
  LogStop(0, 0, 0, 0);
  EXPECT_EQ("<a href=\"docs/x.html\">", ReadRaw(base.path + "/a.htm")) << "the walk goes on after it";
  EXPECT_EQ((std::set<std::pair<std::string, std::string>>{{locked, std::to_string(EACCES)}}), Notes("failed"));
  EXPECT_EQ(std::vector<std::string>{"Error: " + locked + ": " + ErrorText(EACCES)},
            LoggedErrors(log_dir.Read("zolvane.log")));
}

#endif
