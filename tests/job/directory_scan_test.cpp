// directory_scan_test.cpp: the walk's order, its skipping rules, its texts and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/output_placement.h"
#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/host.h"
#include "job/job_handover.h"
#include "job/job_messages.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {
// The walk the test prepared last (PrepareWalk).
Walk* walk = nullptr;

std::string CurrentDirectory() {
  char cwd[1024];
  return PlatCurrentDirectory(cwd, sizeof cwd) == 0 ? std::string(cwd) : std::string();
}

std::vector<std::string> PostedStatusTexts() {
  std::vector<std::string> texts;
  for (const auto& call : HostCallsOf("post"))
    if (call.message == WM_JOB_STATUS) texts.push_back(call.text);
  return texts;
}

class ScanTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetScriptedHost();
    ResetSettings();
    ResetJobSignals();
  }
  void TearDown() override { scan_realloc = realloc; }
  TempDir dir;
  ScopedCurrentDir here{dir.path};
};

// A tree that shows the skipping rules: backups by name, directories named like backups, a
// directory named like a matching file.
void WriteRulesTree(const TempDir& dir) {
  dir.Write("a.htm", "");
  dir.Write("b.HTM", "");
  dir.Write("readme.txt", "");
  dir.Write("index.bak", "");
  dir.Write("page.htm.BAK", "");
  dir.Write("sub/c.htm", "");
  dir.Write("old.BAK/d.htm", "");
  dir.Write("dir.htm/e.htm", "");
}
}  // namespace

TEST_F(ScanTest, CountingPassFollowsTheBakRuleAndTheSubdirectoryOption) {
  WriteRulesTree(dir);
  struct Case {
    const char* filter;
    bool subdirs;
    int32_t expected;
  } cases[] = {
      {"*.htm", true, 4},   // a, b, sub/c, dir.htm/e; nothing below old.BAK
      {"*.htm", false, 2},  // a, b; dir.htm is neither entered nor taken for a file
      {"*", true, 5},       // readme.txt too; index.bak and page.htm.BAK never
      {"*.bak", true, 0},
  };
  for (const Case& c : cases) {
    walk = &PrepareWalk(dir, "", c.filter, c.subdirs);
    std::string before = walk->current_dir;
    int32_t count = 0;
    EXPECT_EQ(kScanDone, ScanDirectory(*walk, &count)) << c.filter << " " << c.subdirs;
    EXPECT_EQ(c.expected, count) << c.filter << " " << c.subdirs;
    EXPECT_EQ(before, walk->current_dir);
    EXPECT_EQ(dir.path, CurrentDirectory()) << "the pass ends in its starting directory";
  }
}

TEST_F(ScanTest, CountingPassPostsItsTextAtEveryFifteenthFile) {
  struct Case {
    int files;
    std::vector<std::string> texts;
  } cases[] = {
      {14, {}},
      {15, {"Scanning directories (15 files found so far)..."}},
      {30, {"Scanning directories (15 files found so far)...", "Scanning directories (30 files found so far)..."}},
  };
  for (const Case& c : cases) {
    TempDir tree;
    // Spread over two directories: the count runs on across levels.
    for (int i = 0; i < c.files; ++i) tree.Write((i % 2 ? "sub/f" : "f") + std::to_string(i) + ".htm", "");
    ResetScriptedHost();
    walk = &PrepareWalk(tree, "", "*.htm", true);
    int32_t count = 0;
    EXPECT_EQ(kScanDone, ScanDirectory(*walk, &count));
    EXPECT_EQ(c.files, count);
    EXPECT_EQ(c.texts, PostedStatusTexts()) << c.files << " files";
  }
}

TEST_F(ScanTest, WalkStartsBelowTheWebRootWithItsRelativeDirectory) {
  dir.Write("Docs/Sub/x.htm", "");
  dir.Write("top.htm", "");
  walk = &PrepareWalk(dir, "Docs", "*.htm", true);
  EXPECT_STREQ("\\docs\\", walk->relative_dir);
#ifdef _WIN32
  EXPECT_STREQ("\\docs\\", walk->tree_dir);
#else
  EXPECT_STREQ("/Docs/", walk->tree_dir);
#endif
  int32_t count = 0;
  EXPECT_EQ(kScanDone, ScanDirectory(*walk, &count));
  EXPECT_EQ(1, count) << "only the starting directory's subtree is walked";
  EXPECT_STREQ("\\docs\\", walk->relative_dir) << "the position is put back after the descent";
}

TEST_F(ScanTest, DirectoryThatCannotBeEnteredIsNeverListedUnderItsName) {
  // The process stands in a directory full of matches; the walk must not count them instead.
  dir.Write("a.htm", "");
  dir.Write("b.htm", "");
  walk = &PrepareWalk(dir, "", "*.htm", true);
  std::string missing = dir.Join("missing") + kPlatSeparator;
  StartWalkAt(*walk, missing.c_str());
  int32_t count = 0;
  EXPECT_EQ(kScanFileErrors, ScanDirectory(*walk, &count));
  EXPECT_EQ(0, count);
}

TEST_F(ScanTest, SubdirectoryPathThatOutgrowsItsBufferIsSkippedAsAnError) {
  // Two levels of long names reach the end of the 256-byte buffer; the third does not fit.
  walk = &PrepareWalk(dir, "", "*.htm", true);
  size_t room = kDirSize - 1 - strlen(walk->current_dir);  // characters left for "one/two/"
  std::string one(room / 2 - 1, 'o');
  std::string two(room - one.size() - 2, 't');
  std::error_code error;
  std::filesystem::create_directories(dir.Join(one + "/" + two + "/x"), error);
  if (error || ListingOrder(dir.Join(one + "/" + two)).empty())
    GTEST_SKIP() << "the system's own path limit comes first";
  dir.Write("top.htm", "");
  dir.Write(one + "/in.htm", "");

  walk = &PrepareWalk(dir, "", "*.htm", true);
  int32_t count = 0;
  EXPECT_EQ(kScanFileErrors, ScanDirectory(*walk, &count));
  // The files above the long directory, and the directory itself as one entry: the progress and the
  // closing box show it as a file error (job_run_test.cpp).
  EXPECT_EQ(3, count) << "the files above the long directory are counted, and the directory left out";
  EXPECT_EQ(dir.path, CurrentDirectory());
}

namespace {
const std::string kFirstListText =
    "Out of memory while attempting to allocate some memory for the directory scan. Please close one or more "
    "application and try again.";
const std::string kGrowthText =
    "Out of memory while attempting to allocate more memory for the directory scan. Please close one or more "
    "application and try again.";
int failing_call = 0;
int allocation_calls = 0;
void* FailingRealloc(void* block, size_t size) {
  if (++allocation_calls == failing_call) return nullptr;
  return realloc(block, size);
}
}  // namespace

TEST_F(ScanTest, OutOfMemoryShowsItsBoxAndEndsEveryLevel) {
  for (int i = 0; i < 4; ++i) dir.Write("sub/f" + std::to_string(i) + ".htm", "");
  dir.Write("top.htm", "");
  walk = &PrepareWalk(dir, "", "*.htm", true);
  int32_t count = 0;
  scan_realloc = FailingRealloc;
  allocation_calls = 0;
  failing_call = -1;
  ASSERT_EQ(kScanDone, ScanDirectory(*walk, &count));
  const int calls_of_a_walk = allocation_calls;
  ASSERT_GE(calls_of_a_walk, 3) << "first list, its growth, and the subdirectory's list";

  // Every allocation of the walk fails once in turn: the first of a level with the one text, a
  // growth with the other, and the walk ends at once with result 1.
  for (int fail = 1; fail <= calls_of_a_walk; ++fail) {
    ResetScriptedHost();
    walk = &PrepareWalk(dir, "", "*.htm", true);
    allocation_calls = 0;
    failing_call = fail;
    count = 0;
    EXPECT_EQ(kScanFailed, ScanDirectory(*walk, &count)) << "failing allocation " << fail;
    auto boxes = HostCallsOf("box");
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Out of memory", boxes[0].caption);
    EXPECT_EQ(kBoxOk | kBoxIconError, boxes[0].type);
    EXPECT_TRUE(boxes[0].text == kFirstListText || boxes[0].text == kGrowthText) << boxes[0].text;
    EXPECT_EQ(fail, allocation_calls) << "nothing is allocated after the failure";
  }
  ResetScriptedHost();
  walk = &PrepareWalk(dir, "", "*.htm", true);
  allocation_calls = 0;
  failing_call = 2;
  ScanDirectory(*walk, &count);
  EXPECT_EQ(kGrowthText, HostCallsOf("box").at(0).text) << "the second entry of the first level needs room";
  ResetScriptedHost();
  walk = &PrepareWalk(dir, "", "*.htm", true);
  allocation_calls = 0;
  failing_call = 1;
  ScanDirectory(*walk, &count);
  EXPECT_EQ(kFirstListText, HostCallsOf("box").at(0).text);
}

namespace {
int32_t threaded_count = 0;
int CountingPass() { return ScanDirectory(*walk, &threaded_count); }
}  // namespace

TEST_F(ScanTest, DirectoryRemovedAfterItsParentWasListedIsSkippedAsAnError) {
  dir.Write("a.htm", "");
  dir.Write("gone/x.htm", "");
  dir.Write("gone/y.htm", "");
  dir.Write("kept/z.htm", "");
  walk = &PrepareWalk(dir, "", "*.htm", true);
  threaded_count = 0;
  // A pause requested before the walk parks it at its first checkpoint, in the middle of listing.
  stop_state.store(kStopStop);
  PlatThread* worker = PlatStartThread(CountingPass);
  ASSERT_NE(nullptr, worker);
  ASSERT_EQ(kPlatWaitSignalled, PlatWaitEvent(paused_event, 10000));
  std::filesystem::remove_all(dir.Join("gone"));
  PlatResetEvent(paused_event);
  stop_state.store(kStopRun);
  PlatSetEvent(continue_event);
  ASSERT_EQ(kPlatWaitSignalled, PlatWaitThread(worker, 10000));
  int result = -1;
  ASSERT_TRUE(PlatThreadExitCode(worker, &result));
  PlatCloseThread(worker);
  if (threaded_count == 2 && result == kScanDone) GTEST_SKIP() << "this file system did not list it any more";
  EXPECT_EQ(kScanFileErrors, result);
  EXPECT_EQ(2, threaded_count) << "a.htm and kept/z.htm; nothing counted in gone's place";
}

// The processing pass, through the real conversion, with the log showing the order of the files.
class ProcessingPassTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    log_path = log_dir.Join("zolvane.log");
    settings_store.logging = 1;
  }
  void TearDown() override {
    if (LogIsOpen()) LogStop(0, 0, 0, 0);
    ScanTest::TearDown();
  }
  std::string RunPass(ScanResult expected) {
    EXPECT_EQ(0, LogStart());
    EXPECT_EQ(expected, ScanDirectory(*walk, nullptr));
    LogStop(0, 0, 0, 0);
    return log_dir.Read("zolvane.log");
  }
  TempDir log_dir;
};

TEST_F(ProcessingPassTest, SubdirectoryIsHandledAtItsPlaceInTheListing) {
  for (const char* name : {"a.htm", "b.htm", "c.htm", "d.htm", "e.htm", "f.htm"}) dir.Write(name, "<p>");
  dir.Write("sub/x.htm", "<p>");
  dir.Write("sub/y.htm", "<p>");
  dir.Write("skip.bak", "<p>");
  walk = &PrepareWalk(dir, "", "*", true);
  walk->statistics.files_found = 8;

  std::vector<std::string> logged = LoggedPaths(RunPass(kScanDone));

  // Expected: the top listing's order, with sub's own listing in sub's place.
  std::vector<std::string> expected;
  for (const std::string& name : ListingOrder(dir.path)) {
    if (name == "skip.bak") continue;
    if (name == "sub") {
      for (const std::string& inner : ListingOrder(dir.Join("sub"))) expected.push_back(dir.Join("sub/" + inner));
    } else {
      expected.push_back(dir.Join(name));
    }
  }
  EXPECT_EQ(expected, logged);
  EXPECT_EQ(8, walk->statistics.files_processed);
  EXPECT_EQ(8u, HostCallsOf("step").size());
  auto texts = PostedStatusTexts();
  ASSERT_EQ(8u, texts.size());
  EXPECT_EQ("Processing files... (file 1 of 8)...", texts.front());
  EXPECT_EQ("Processing files... (file 8 of 8)...", texts.back());
  EXPECT_EQ(dir.path, CurrentDirectory());
}

TEST_F(ProcessingPassTest, EachPageIsConvertedAgainstItsOwnDirectory) {
  // relative_dir must be current while the conversion runs: the same URL comes out differently.
  const std::string page = "<a href=\"http://www.example.com/x.htm\">";
  dir.Write("top.htm", page);
  dir.Write("Sub/Deeper/low.htm", page);
  walk = &PrepareWalk(dir, "", "*.htm", true);
  RunPass(kScanDone);
  EXPECT_EQ("<a href=\"x.htm\">", dir.Read("top.htm"));
  EXPECT_EQ("<a href=\"../../x.htm\">", dir.Read("Sub/Deeper/low.htm"));
  EXPECT_FALSE(dir.Exists("~tempfil.$$$"));
}

TEST_F(ProcessingPassTest, PlacementSettingsChangedDuringThePassHoldFromTheNextPage) {
  const std::string page = "<a href=\"http://www.example.com/x.htm\">";
  dir.Write("p1.htm", page);
  dir.Write("p2.htm", page);
  TempDir out;
  walk = &PrepareWalk(dir, "", "*.htm", true);
  const std::vector<std::string> order = ListingOrder(dir.path);
  ASSERT_EQ(2u, order.size());
  // Redirection is switched on while the first page's progress text goes out.
  scripted_host.on_message = [&](unsigned message, uintptr_t, intptr_t) {
    if (message != WM_JOB_STATUS || settings_store.results_redirection) return;
    settings_store.results_redirection = 1;
    HistoryList history;
    history.entries.push_back(out.path);
    ReplaceRedirectionHistory(std::move(history));
  };
  RunPass(kScanDone);
  ReplaceRedirectionHistory(HistoryList{});
  EXPECT_EQ("<a href=\"x.htm\">", dir.Read(order[0])) << "the first page is converted in place";
  EXPECT_FALSE(out.Exists(order[0]));
  EXPECT_EQ(page, dir.Read(order[1])) << "the second page goes to the tree";
  EXPECT_EQ("<a href=\"x.htm\">", out.Read(order[1]));
}

namespace {
// The page another program changes at the placement's look, once its pass is over.
std::string page_changed_meanwhile;
void ChangePageMeanwhile() {
  placement_check_hook = nullptr;
  std::ofstream(page_changed_meanwhile, std::ios::binary | std::ios::app) << "<p>more</p>";
}
}  // namespace

TEST_F(ProcessingPassTest, TotalsHaveTheBytesOfEveryPassAndTheUrlsOfPagesThatWentThrough) {
  const std::string page = "<a href=\"/a.htm\"><a href=\"/b.htm\">";
  dir.Write("p1.htm", page);
  dir.Write("p2.htm", page + "<p>");
  walk = &PrepareWalk(dir, "", "*.htm", true);
  const std::vector<std::string> order = ListingOrder(dir.path);
  ASSERT_EQ(2u, order.size());
  int file_errors = 0;
  scripted_host.on_message = [&](unsigned message, uintptr_t, intptr_t) {
    if (message != WM_JOB_FILE_ERROR) return;
    ++file_errors;
    stop_state = kStopRun;  // go on with the next page
    PlatSetEvent(continue_event);
  };
  // The first page is changed by another program once its pass is over: it is not replaced.
  page_changed_meanwhile = dir.Join(order[0]);
  placement_check_hook = ChangePageMeanwhile;

  std::string log = RunPass(kScanFileErrors);
  placement_check_hook = nullptr;
  EXPECT_EQ(1, file_errors);
  EXPECT_EQ(std::vector<std::string>{dir.Join(order[1])}, LoggedPaths(log));
  EXPECT_EQ(static_cast<int64_t>(2 * page.size() + 3), walk->statistics.bytes_processed)
      << "a page whose pass reached its end counts its bytes";
  EXPECT_EQ(2, walk->statistics.urls_converted) << "only the page that went through counts its URLs";
  EXPECT_EQ(2, walk->statistics.files_processed);
}

namespace {
// Walks with the extended link forms on: style sheets are taken whatever the filter.
class StyleSheetWalkTest : public ProcessingPassTest {
 protected:
  void UseExtended(bool on) { forms.extended = on; }
  void TearDown() override {
    ReplaceRedirectionHistory(HistoryList{});
    ProcessingPassTest::TearDown();
  }
  // The link forms the next walk is prepared with.
  LinkForms forms;
};
}  // namespace

TEST_F(StyleSheetWalkTest, StyleSheetsAreFoundWhateverTheFilterWithinTheWalksReach) {
  dir.Write("a.htm", "");
  dir.Write("s.css", "");
  dir.Write("T.CSS", "");
  dir.Write("s.css.bak", "");
  dir.Write("s.cssx", "");
  dir.Write("sub/u.css", "");
  dir.Write("sub/p.htm", "");
  struct Case {
    const char* filter;
    bool subdirs;
    const char* start;
    bool extended;
    int32_t expected;
  } cases[] = {
      {"*.htm", true, "", true, 5},      // a, s, T, sub/u, sub/p; never the backup or s.cssx
      {"*.htm", false, "", true, 3},     // a, s, T
      {"*.htm", true, "sub", true, 2},   // only below the starting folder
      {"*.css", true, "", true, 3},      // each once, though the filter takes them too
      {"*.none", true, "", true, 3},
      {"*.htm", true, "", false, 2},     // without the extension, the filter alone
  };
  for (const Case& c : cases) {
    UseExtended(c.extended);
    walk = &PrepareWalk(dir, c.start, c.filter, c.subdirs, forms);
    int32_t count = 0;
    EXPECT_EQ(kScanDone, ScanDirectory(*walk, &count)) << c.filter << " " << c.subdirs << " " << c.start;
    EXPECT_EQ(c.expected, count) << c.filter << " " << c.subdirs << " '" << c.start << "' " << c.extended;
  }
}

// A style sheet is converted as CSS against its own folder, backed up and logged like a page; with
// redirection on it goes to the tree and the original stays.
TEST_F(StyleSheetWalkTest, StyleSheetsAreConvertedAgainstTheirFolderAndPlacedLikePages) {
  const std::string top_sheet = "@import \"http://www.example.com/Sub/u.css\";";
  const std::string low_sheet = "a{background:url(/img/x.png)}/* url(/img/y.png) */";
  const std::string page = "<p style=\"background:url('/img/x.png')\">";
  for (bool redirecting : {false, true}) {
    TempDir tree;
    TempDir out;
    tree.Write("top.css", top_sheet);
    tree.Write("Sub/u.css", low_sheet);
    tree.Write("a.htm", page);
    ScopedCurrentDir in_tree(tree.path);
    UseExtended(true);
    settings_store.make_baks = 1;
    settings_store.results_redirection = redirecting ? 1 : 0;
    HistoryList history;
    if (redirecting) history.entries.push_back(out.path);
    ReplaceRedirectionHistory(std::move(history));
    walk = &PrepareWalk(tree, "", "*.htm", true, forms);
    walk->statistics.files_found = 3;
    log_dir.Write("zolvane.log", "");  // each round reads its own lines
    const std::vector<std::string> logged = LoggedPaths(RunPass(kScanDone));

    const TempDir& result = redirecting ? out : tree;
    EXPECT_EQ("@import \"Sub/u.css\";", result.Read("top.css")) << redirecting;
    EXPECT_EQ("a{background:url(../img/x.png)}/* url(/img/y.png) */", result.Read("Sub/u.css")) << redirecting;
    EXPECT_EQ("<p style=\"background:url('img/x.png')\">", result.Read("a.htm")) << redirecting;
    EXPECT_EQ(3, walk->statistics.urls_converted) << redirecting;
    EXPECT_EQ(3u, logged.size()) << redirecting;
    EXPECT_NE(logged.end(), std::find(logged.begin(), logged.end(), tree.Join("Sub/u.css"))) << redirecting;
    if (redirecting) {
      EXPECT_EQ(low_sheet, tree.Read("Sub/u.css")) << "the original stays";
      EXPECT_EQ(top_sheet, tree.Read("top.css"));
    } else {
      EXPECT_EQ(low_sheet, tree.Read("Sub/u.css.bak"));
      EXPECT_EQ(top_sheet, tree.Read("top.css.bak"));
      EXPECT_FALSE(tree.Exists("~tempfil.$$$"));
    }
  }
}
