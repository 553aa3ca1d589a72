// job_run_test.cpp: whole runs from StartJob to the handled end, every way a run can end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/failed_entries.h"
#include "job/host.h"
#include "job/job_control.h"
#include "job/job_run.h"
#include "job/run_request.h"
#include "job/job_state.h"
#include "job/run_record.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/job_window.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {
constexpr long kBound = 10000;  // no step of a run takes that long; it only keeps a broken run from hanging
// One absolute link on the host that the tests pass as base URL. A conversion turns it into a path
// relative to the page: "x.htm" for a page in the web root, "../x.htm" for one a directory below.
// A page that still equals kPage has therefore not been converted.
const char* const kPage = "<a href=\"http://www.example.com/x.htm\">";

// A page that the conversion refuses whoever runs it: held open without sharing, or beside a
// directory in the working file's place, which no file can be created over.
struct UnreadablePage {
  // The object must live as long as the page is to stay refused, and the name goes to a page that
  // the run's filter matches.
  UnreadablePage(const TempDir& dir, const std::string& name) {
#ifdef _WIN32
    dir.Write(name, "<p>");
    // Share mode 0 makes every other open of the page fail with a sharing violation until this
    // handle is closed.
    handle = CreateFileA(dir.Join(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
#else
    dir.Write(name, "<p>");
    // The page itself stays readable here. Taking away its permissions would not do instead, since
    // they do not hold back a root user, while a directory cannot be opened for writing by anyone.
    std::filesystem::create_directories(dir.Join("~tempfil.$$$"));
#endif
  }
  // Runs at the end of the test body, before the fixture's TempDir goes, so the page is no longer
  // held open by then.
  ~UnreadablePage() {
#ifdef _WIN32
    // The constructor does not check its open, so the handle may be the invalid one.
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
#endif
  }
#ifdef _WIN32
  HANDLE handle;
#endif
};

// Keeps the order in which the boxes came up, so a comparison with a list checks their sequence
// and number as well as their texts.
std::vector<std::string> BoxCaptions() {
  std::vector<std::string> captions;
  for (const auto& box : HostCallsOf("box")) captions.push_back(box.caption);
  return captions;
}

// The run request a front end builds, reading the settings from the store.
RunRequest Request(const std::string& filter, const std::string& web_root, const std::string& starting,
                   const std::string& base_url, bool subdirs) {
  RunRequest request;
  request.filter = filter;
  request.web_root_dir = web_root;
  request.starting_dir = starting;
  request.base_url = base_url;
  request.include_subdirs = subdirs;
  // The request carries a function and not the values: a test sets settings_store before it starts
  // the run, and the run gets the settings through this call.
  request.read_settings = StoreLiveSettings;
  return request;
}

// Gives a test an open job window, default settings and two empty directories. The test thread
// plays the window's loop: the worker's sent texts wait until a Pump call handles them, so a test
// that starts a run must also pump it to its end.
class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    OpenJobWindow();
    ResetSettings();
    job_waits = JobWaits{};
    log_path = log_dir.Join("zolvane.log");
  }
  // The worker is waited for before scan_realloc is put back and the log is stopped, because a
  // worker still running could be using either. The wait is bounded, so a stuck worker delays the
  // teardown by kBound at most.
  void TearDown() override {
    CloseJobWindow();
    PlatWaitThread(worker_thread, kBound);
    scan_realloc = realloc;
    // A test that broke off in the middle of a run may have left the log open, which would carry
    // over into the next test.
    if (LogIsOpen()) LogStop(0, 0, 0, 0);
  }
  // Starts a run over the tree as the window's Start does, and handles its messages to the end.
  // Returns the WorkerResult.
  int Run(const char* filter, bool subdirs = true) {
    // The same directory serves as web root and starting directory, so a page's depth in the tree
    // decides how many "../" its converted links get.
    std::string root = dir.path + kPlatSeparator;
    job_start_time = PlatNow();
    // Set here as the caller of StartJob. The check for 0 further down shows that handling the end
    // of the run has cleared it again.
    job_running = 1;
    EXPECT_EQ(0, StartJob(Request(filter, root.c_str(), root.c_str(), "www.example.com", subdirs)));
    // Pumping has to come before the wait for the thread: the worker stands in its first send
    // until this thread handles the message, so waiting first would only use up kBound.
    EXPECT_TRUE(PumpUntilFinished(kBound)) << "the run did not end";
    EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, kBound));
    // Stays -1 if the exit code cannot be read.
    int code = -1;
    EXPECT_TRUE(PlatThreadExitCode(worker_thread, &code));
    EXPECT_EQ(0, job_running);
    return code;
  }
  KeepCurrentDir kept;  // a run ends in its starting directory, which goes with the test
  TempDir dir;
  // Apart from the walked tree, so that the log is never among the files a run scans or converts.
  TempDir log_dir;
};

// The pattern has to cover the whole line, since regex_match does not search within it; literal
// parentheses and dots need escaping. The ASSERT leaves only this helper, which keeps back() off
// an empty list, and the calling test goes on.
void ExpectLastStatus(const char* pattern) {
  std::vector<std::string> lines = StatusLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(pattern))) << lines.back();
}
}  // namespace

TEST_F(RunTest, FinishedRunShowsEveryStatusTextInOrder) {
  dir.Write("index.htm", kPage);
  dir.Write("sub/page.htm", kPage);
  EXPECT_EQ(kWorkerFinished, Run("*.htm"));
  EXPECT_EQ(kFinishAllProcessed, job_window_finish_reason);
  std::vector<std::string> lines = StatusLines();
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("Starting up...", lines[0]);
  EXPECT_EQ("Scanning directories...", lines[1]);
  EXPECT_EQ("Processing files... (2 files match the filter)", lines[2]);
  // A posted text is read when the window gets to it: it may already be the next one, never a mix.
  for (int i : {3, 4})
    EXPECT_TRUE(lines[i] == "Processing files... (file 1 of 2)..." || lines[i] == "Processing files... (file 2 of 2)...")
        << lines[i];
  EXPECT_EQ("Processing files... (file 2 of 2)...", lines[4]);
  std::vector<std::string> posted;
  for (const auto& call : HostCallsOf("post"))
    if (call.message == WM_JOB_STATUS) posted.push_back(call.text);
  EXPECT_EQ((std::vector<std::string>{"Processing files... (file 1 of 2)...", "Processing files... (file 2 of 2)..."}),
            posted);
  ExpectLastStatus(R"(Finished processing \((0[1-9]|1[0-2]):[0-5][0-9] (AM|PM)\)\.\.\.)");
  // The three fixed texts are sent: the worker waits until the window has shown them.
  const std::string status = std::to_string(WM_JOB_STATUS);
  EXPECT_EQ((std::vector<std::string>{"send: " + status + " Starting up...", "send: " + status + " Scanning directories...",
                                      "send: " + status + " Processing files... (2 files match the filter)"}),
            HostSequence({"send"}));
  // The bar: its range, a step per page, empty at the end; no box, and the window idle again.
  EXPECT_EQ((std::vector<std::string>{"range: 2", "step", "step", "reset", "idle: 1"}),
            HostSequence({"range", "step", "box", "reset", "idle"}));
  EXPECT_EQ(2, job_window_results.counts.urls_converted);
  EXPECT_EQ("<a href=\"../x.htm\">", dir.Read("sub/page.htm"));
}

TEST_F(RunTest, MatchTextSaysFileOrFiles) {
  struct Case {
    int files;
    const char* text;
  } cases[] = {{1, "Processing files... (1 file matches the filter)"},
               {2, "Processing files... (2 files match the filter)"}};
  // A tree of its own for each case keeps the page of the first from being counted in the second,
  // and reopening the window makes lines[2] the match text of the current run.
  for (const Case& c : cases) {
    TempDir tree;
    for (int i = 0; i < c.files; ++i) tree.Write("p" + std::to_string(i) + ".htm", "");
    OpenJobWindow();
    std::string root = tree.path + kPlatSeparator;
    ASSERT_EQ(0, StartJob(Request("*.htm", root.c_str(), root.c_str(), "www.example.com", 1)));
    ASSERT_TRUE(PumpUntilFinished(kBound));
    std::vector<std::string> lines = StatusLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(c.text, lines[2]);
  }
}

// The first two cases both convert nothing, yet only the page that has a link gets the box: a page
// without any links is no reason to tell the user.
TEST_F(RunTest, EndBoxesOfTheWorker) {
  struct Case {
    const char* name;
    const char* content;  // of the one page
    int logging;
    int expected_result;
    int expected_reason;
    std::vector<std::string> boxes;
  } cases[] = {
      {"no URL of the site", "<a href=\"other.htm\">", 0, kWorkerFinished, kFinishAllProcessed, {"No URLs converted"}},
      {"empty pages", "", 0, kWorkerFinished, kFinishAllProcessed, {}},
      {"with the log", kPage, 1, kWorkerFinished, kFinishAllProcessed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenJobWindow();
    settings_store.logging = c.logging;
    // Written anew for each case, as the runs share one directory and a conversion changes the
    // page.
    dir.Write("index.htm", c.content);
    EXPECT_EQ(c.expected_result, Run("*.htm"));
    EXPECT_EQ(c.expected_reason, job_window_finish_reason);
    EXPECT_EQ(c.boxes, BoxCaptions());
    EXPECT_FALSE(LogIsOpen()) << "the summary closes the log";
  }
  // Only the last case logs, so the line found here comes from its run.
  std::string log = log_dir.Read("zolvane.log");
  EXPECT_NE(std::string::npos, log.find("Successful finish (all files processed)")) << log;
}

// The sequence check names "range" and "step" among the kinds it collects although it expects
// neither: a stray one would then show up in the list and fail the comparison.
TEST_F(RunTest, NoMatchingFileIsToldByTheWindowAfterTheRun) {
  dir.Write("index.htm", kPage);
  EXPECT_EQ(kWorkerNoFiles, Run("*.txt"));
  EXPECT_EQ(kFinishNoFiles, job_window_finish_reason);
  // The bar never gets a range; the window tells of the empty walk and clears the status line.
  EXPECT_EQ((std::vector<std::string>{StatusCall("Starting up..."), StatusCall("Scanning directories..."),
                                      BoxCall("No files found", kBoxOk | kBoxIconInformation), StatusCall(""),
                                      "reset", "idle: 1"}),
            HostSequence({"status", "box", "range", "step", "reset", "idle"}));
  EXPECT_EQ("No files matching the filter found.", HostCallsOf("box").at(0).text);
}

TEST_F(RunTest, LogThatCannotBeOpenedEndsTheRunBeforeTheWalk) {
  settings_store.logging = 1;
  // The directory "missing" is never created, so the log file cannot be created in it.
  log_path = log_dir.Join("missing/zolvane.log");
  dir.Write("index.htm", kPage);
  EXPECT_EQ(kWorkerFailed, Run("*.htm"));
  EXPECT_EQ(kFinishFailed, job_window_finish_reason);
  auto boxes = HostCallsOf("box");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Failed to open the log file", boxes[0].caption);
  EXPECT_EQ(kBoxOk | kBoxIconError, boxes[0].type);
  EXPECT_EQ(kPage, dir.Read("index.htm")) << "no file is touched";
  std::vector<std::string> lines = StatusLines();
  // Just the first text and the closing one: "Scanning directories..." is absent, which shows that
  // the run ended before the walk.
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("Starting up...", lines[0]);
  ExpectLastStatus(R"(Stopped processing \(\d\d:\d\d (AM|PM)\)\.\.\.)");
}

#ifndef _WIN32
TEST_F(RunTest, FullDiskAtTheLogsStartHasItsOwnBox) {
  settings_store.logging = 1;
  // This device can be opened, but a write to it fails with "no space left". The run therefore
  // gets past opening the log and fails on writing it, unlike the test with the missing directory.
  log_path = "/dev/full";
  dir.Write("index.htm", kPage);
  EXPECT_EQ(kWorkerFailed, Run("*.htm"));
  EXPECT_EQ(kFinishFailed, job_window_finish_reason);
  std::vector<std::string> captions = BoxCaptions();
  ASSERT_FALSE(captions.empty());
  // Only the first box is checked, so others may follow it.
  EXPECT_EQ("Out of disk space", captions[0]);
  EXPECT_EQ(kPage, dir.Read("index.htm"));
}
#endif

namespace {
// A plain int is enough: the test thread arms it while the worker is held in a send, and the
// worker counts it down after it is let go.
int allocations_to_fail = 0;
// Stands in for realloc and keeps its contract on failure: it returns null and leaves the old
// block allocated, so the caller still owns that block.
void* FailWhenArmed(void* block, size_t size) {
  if (allocations_to_fail > 0) {
    --allocations_to_fail;
    return nullptr;
  }
  return realloc(block, size);
}
}  // namespace

TEST_F(RunTest, OutOfMemoryInEitherPassEndsTheRunAsFailed) {
  struct Case {
    const char* arm_at;  // the sent text after which the next allocation fails
    const char* box;
  } cases[] = {{"Scanning directories...", "Startup failure"},
               {"Processing files... (1 file matches the filter)", "Processing aborted"}};
  dir.Write("index.htm", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    OpenJobWindow();
    scan_realloc = FailWhenArmed;
    allocations_to_fail = 0;
    std::string arm_at = c.arm_at;
    // Runs after a message is handled and before its sender is let go, so the failure is armed
    // before the worker can make the first allocation of the pass. Scanning and processing are
    // thus hit separately, and the second box tells which of them failed.
    job_window_after = [arm_at](const JobMessage&) {
      std::vector<std::string> lines = StatusLines();
      if (!lines.empty() && lines.back() == arm_at) allocations_to_fail = 1;
    };
    EXPECT_EQ(kWorkerFailed, Run("*.htm"));
    EXPECT_EQ(kFinishFailed, job_window_finish_reason);
    EXPECT_EQ((std::vector<std::string>{"Out of memory", c.box}), BoxCaptions());
  }
}

TEST_F(RunTest, FileErrorsEndTheRunByTheErrorHandlingMode) {
  struct Case {
    const char* name;
    int mode;
    int logging;
    int answer;  // for the question of mode 0
    int expected_result;
    int expected_reason;
    const char* final_status;
  } cases[] = {
      {"skip", kErrorsSkip, 1, 0, kWorkerFileErrors, kFinishFilesSkipped, "Stopped processing"},
      {"skip, log off", kErrorsSkip, 0, 0, kWorkerFileErrors, kFinishFilesSkipped, "Stopped processing"},
      {"ask, Yes", kErrorsAsk, 1, kAnswerYes, kWorkerFileErrors, kFinishFilesSkipped, "Stopped processing"},
      {"ask, No", kErrorsAsk, 1, kAnswerNo, kWorkerStopped, kFinishStoppedByUser, "Stopped processing"},
      {"stop", kErrorsStop, 1, 0, kWorkerStoppedAutomatically, kFinishStoppedAutomatically,
       "Automatically aborted processing"},
  };
  // The failing page is the last one of the walk (the directory beside it is not entered): no
  // checkpoint follows its answer.
  UnreadablePage bad(dir, "bad.htm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenJobWindow();
    settings_store.corrupt_files_action = c.mode;
    settings_store.logging = c.logging;
    std::vector<std::string> questions;
    std::string finished_text;
    int answer = c.answer;
    scripted_host.on_box = [&questions, &finished_text, answer](const std::string& text, const std::string& caption,
                                                                unsigned) {
      if (caption == "An error encountered, skip and continue?") questions.push_back(text);
      if (caption == "Processing is finished") finished_text = text;
      return answer ? answer : kAnswerOk;
    };
    int result = Run("*.htm", false);
    EXPECT_EQ(c.expected_result, result);
    EXPECT_EQ(c.expected_reason, job_window_finish_reason);
    ExpectLastStatus((std::string(c.final_status) + R"( \(\d\d:\d\d (AM|PM)\)\.\.\.)").c_str());
    std::vector<std::string> lines = StatusLines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "An error happened..."));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                     c.expected_result == kWorkerFileErrors ? "Skipping the file..." : "Aborting..."));
    EXPECT_EQ(c.mode == kErrorsAsk ? 1u : 0u, questions.size());
    if (!questions.empty()) {
      EXPECT_EQ(0u, questions[0].find("An error during processing this file has happened:\n\n" + dir.Join("bad.htm") +
                                      "\nError: "))
          << questions[0];
    }
    std::vector<std::string> captions = BoxCaptions();
    bool finished_box = std::find(captions.begin(), captions.end(), "Processing is finished") != captions.end();
    EXPECT_EQ(c.expected_result == kWorkerFileErrors, finished_box);
    // The closing box keeps its sentence and names the one file passed over, and the log when there is one.
    if (finished_box) {
      EXPECT_EQ("One or more files caused an error during processing.\n\n1 file was skipped after an error:\n" +
                    dir.Join("bad.htm") + (c.logging ? "\n\nThe log file " + log_path + " has their errors." : ""),
                finished_text);
    }
  }
  // The log holds each logged run's error line and its reason.
  std::string log = log_dir.Read("zolvane.log");
  EXPECT_NE(std::string::npos, log.find("] Error: " + dir.Join("bad.htm") + ": ")) << log;
  EXPECT_NE(std::string::npos, log.find("Automatically stopped because of an error")) << log;
}

// The last case is the odd one: with kErrorsStop, a Stop given while files are processed counts as
// an automatic stop, whereas during the scan the same mode reports a stop by the user.
TEST_F(RunTest, StopInEitherPassByTheErrorHandlingMode) {
  struct Case {
    const char* pass_text;  // the sent text after which Stop is given
    int mode;
    int expected_result;
    int expected_reason;
  } cases[] = {
      {"Scanning directories...", kErrorsAsk, kWorkerStopped, kFinishStoppedByUser},
      {"Scanning directories...", kErrorsSkip, kWorkerStopped, kFinishStoppedByUser},
      {"Scanning directories...", kErrorsStop, kWorkerStopped, kFinishStoppedByUser},
      {"Processing files... (2 files match the filter)", kErrorsAsk, kWorkerStopped, kFinishStoppedByUser},
      {"Processing files... (2 files match the filter)", kErrorsSkip, kWorkerStopped, kFinishStoppedByUser},
      {"Processing files... (2 files match the filter)", kErrorsStop, kWorkerStoppedAutomatically,
       kFinishStoppedAutomatically},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pass_text) + " mode " + std::to_string(c.mode));
    TempDir tree;
    tree.Write("a.htm", kPage);
    tree.Write("sub/b.htm", kPage);
    OpenJobWindow();
    settings_store.corrupt_files_action = c.mode;
    settings_store.logging = 1;
    std::string pass_text = c.pass_text;
    // The request is in place before the worker is let go, so it parks at the pass's first checkpoint.
    job_window_after = [pass_text](const JobMessage& message) {
      // Only a sent message will do, since its sender is still waiting; after a posted one the
      // worker would already be running on.
      if (message.sent && StatusLines().back() == pass_text) stop_state.store(kStopStop);
    };
    std::string root = tree.path + kPlatSeparator;
    ASSERT_EQ(0, StartJob(Request("*.htm", root.c_str(), root.c_str(), "www.example.com", 1)));
    ASSERT_TRUE(PumpUntilStatus(c.pass_text, kBound));
    // The hook has done its work once the text is shown. Left in place, it could ask for a stop
    // again on a later message.
    job_window_after = nullptr;
    OnStopCommand();
    ASSERT_TRUE(PumpUntilFinished(kBound));
    ASSERT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, kBound));
    int code = -1;
    ASSERT_TRUE(PlatThreadExitCode(worker_thread, &code));
    EXPECT_EQ(c.expected_result, code);
    EXPECT_EQ(c.expected_reason, job_window_finish_reason);
    EXPECT_EQ((std::vector<std::string>{"Processing paused, stop it?"}), BoxCaptions());
    // Both pages are compared, as the order in which the walk takes them is not part of this test.
    EXPECT_EQ(kPage, tree.Read("a.htm")) << "no file was converted after the stop";
    EXPECT_EQ(kPage, tree.Read("sub/b.htm"));
  }
  std::string log = log_dir.Read("zolvane.log");
  EXPECT_NE(std::string::npos, log.find("Stopped by user")) << log;
}

TEST_F(RunTest, StopAnsweredNoResumesWhereThePassPaused) {
  dir.Write("a.htm", kPage);
  dir.Write("sub/b.htm", kPage);
  // Answers No to whatever box comes up, the pause question included.
  scripted_host.on_box = [](const std::string&, const std::string&, unsigned) { return kAnswerNo; };
  job_window_after = [](const JobMessage& message) {
    if (message.sent && StatusLines().back() == "Processing files... (2 files match the filter)")
      stop_state.store(kStopStop);
  };
  std::string root = dir.path + kPlatSeparator;
  ASSERT_EQ(0, StartJob(Request("*.htm", root.c_str(), root.c_str(), "www.example.com", 1)));
  ASSERT_TRUE(PumpUntilStatus("Processing files... (2 files match the filter)", kBound));
  job_window_after = nullptr;
  OnStopCommand();
  ASSERT_TRUE(PumpUntilFinished(kBound));
  EXPECT_EQ(kFinishAllProcessed, job_window_finish_reason);
  std::vector<std::string> lines = StatusLines();
  auto resumed = std::find(lines.begin(), lines.end(), "Resuming...");
  ASSERT_NE(lines.end(), resumed);
  // No file went through before the pause; after it the pass goes on. A posted text is read when the
  // window handles it, so the first one shown may already be that of the second file.
  EXPECT_EQ(std::find_if(lines.begin(), resumed, [](const std::string& line) {
              return line.rfind("Processing files... (file ", 0) == 0;
            }), resumed);
  // Makes sure that a line follows "Resuming..." before the next check reads it.
  ASSERT_NE(lines.end(), resumed + 1);
  EXPECT_EQ(0u, (resumed + 1)->rfind("Processing files... (file ", 0)) << *(resumed + 1);
  // Both pages are converted in the end, so the pause has not cost the run a file.
  EXPECT_EQ("<a href=\"x.htm\">", dir.Read("a.htm"));
  EXPECT_EQ("<a href=\"../x.htm\">", dir.Read("sub/b.htm"));
}

TEST_F(RunTest, StartJobRefusesWhatWouldNotFitAndASecondWorker) {
  std::string root = dir.path + kPlatSeparator;
  std::string long_filter(kFilterSize, '*');
  std::string long_url(kBaseUrlSize, 'w');
  std::string long_dir = root + std::string(kDirSize, 'd') + kPlatSeparator;
  EXPECT_EQ(1, StartJob(Request(long_filter.c_str(), root.c_str(), root.c_str(), "www.example.com", 1)));
  EXPECT_EQ(1, StartJob(Request("*.htm", root.c_str(), root.c_str(), long_url.c_str(), 1)));
  EXPECT_EQ(1, StartJob(Request("*.htm", long_dir.c_str(), long_dir.c_str(), "www.example.com", 1)));
  EXPECT_TRUE(HostCallsOf("send").empty()) << "no worker was started";

  // The largest texts that fit are taken whole.
  std::string filter(kFilterSize - 1, '*');
  filter.replace(filter.size() - 4, 4, ".htm");
  dir.Write("a.htm", "");
  ASSERT_EQ(0, StartJob(Request(filter.c_str(), root.c_str(), root.c_str(), "www.example.com/docs", 1)));
  EXPECT_STREQ(filter.c_str(), run_in_hand->values.texts.filter);
  EXPECT_STREQ("/docs", run_in_hand->values.texts.BaseUrlPath());
  // That worker now waits for its first text to be shown: a second one must not start beside it.
  EXPECT_EQ(1, StartJob(Request("*.htm", root.c_str(), root.c_str(), "www.example.com", 1)));
  ASSERT_TRUE(PumpUntilFinished(kBound));
  EXPECT_EQ(kFinishAllProcessed, job_window_finish_reason);
}

// The end boxes' added words: how many failed, the first few by name and where the rest are; and
// the links of the site in today's forms that the extended link forms would convert.
TEST(EndBoxTexts, FailedFilesAndLinksInTodaysForms) {
  const std::string kFirst = "One or more files caused an error during processing.";
  const std::vector<std::string> five = {"C:\\a", "C:\\b", "C:\\c", "C:\\d", "C:\\e"};
  const struct {
    size_t count;
    std::vector<std::string> first;
    bool logging;
    std::string expected;
  } kCases[] = {
      {0, {}, true, kFirst},
      {2, {"C:\\a", "C:\\b"}, false, kFirst + "\n\n2 files were skipped after an error:\nC:\\a\nC:\\b"},
      {7, five, true,
       kFirst + "\n\n7 files were skipped after an error:\nC:\\a\nC:\\b\nC:\\c\nC:\\d\nC:\\e\n\nThe log file L names them all."},
      {7, five, false,
       kFirst + "\n\n7 files were skipped after an error:\nC:\\a\nC:\\b\nC:\\c\nC:\\d\nC:\\e\n\nTurn on \"Log all file "
                "activity\" in Options > Advanced Preferences to have every one named in the log."},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.expected, FilesFailedText(c.count, c.first, c.logging, "L")) << c.count;

  FailedEntries failed;
  for (int i = 0; i < 7; ++i) failed.Record(("p" + std::to_string(i)).c_str());
  EXPECT_EQ(7u, failed.Count());
  EXPECT_EQ((std::vector<std::string>{"p0", "p1", "p2", "p3", "p4"}), failed.First());
  // Each run starts a list of its own.
  EXPECT_EQ(0u, FailedEntries().Count());

  const std::string kNone = "No URLs were converted because no absolute URLs matching the given criteria were found.";
  EXPECT_EQ(kNone, NoUrlsConvertedText(0));
  const std::string some = NoUrlsConvertedText(12345);
  EXPECT_EQ(0u, some.find(kNone + "\n\nThe pages hold 12345 links to the site")) << some;
  EXPECT_NE(std::string::npos, some.find("Options > Link Types")) << some;
  EXPECT_NE(std::string::npos, NoUrlsConvertedText(1).find("hold 1 link to"));
}

// A folder whose path outgrows the walk's limit is left out, but as a file error: counted in "file
// N of M", asked about by the error-handling mode (and stopping the run on No), logged, and named
// in the closing box.
TEST_F(RunTest, AFolderTooLongForTheWalkIsAFileErrorTheUserSees) {
  const std::string root = dir.path + kPlatSeparator;
  // Its path with the separator is too long for the walk's directory field, also where the walk
  // leaves the drive ("C:") out of it.
  const std::string long_name(kDirSize - root.size() + 2, 'n');
  std::error_code error;
  std::filesystem::create_directories(dir.Join(long_name), error);
  if (error || !std::filesystem::is_directory(dir.Join(long_name))) GTEST_SKIP() << "the system's own limit comes first";
  dir.Write(long_name + "/inner.htm", kPage);
  dir.Write("top.htm", kPage);
  const struct {
    int mode;
    int answer;
    int result;
  } kCases[] = {
      {kErrorsSkip, 0, kWorkerFileErrors},
      {kErrorsAsk, kAnswerYes, kWorkerFileErrors},
      {kErrorsAsk, kAnswerNo, kWorkerStopped},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.answer));
    OpenJobWindow();
    settings_store.corrupt_files_action = c.mode;
    settings_store.logging = 1;
    std::vector<std::string> questions;
    std::string finished_text;
    scripted_host.on_box = [&](const std::string& text, const std::string& caption, unsigned) {
      if (caption == "An error encountered, skip and continue?") questions.push_back(text);
      if (caption == "Processing is finished") finished_text = text;
      return c.answer ? c.answer : kAnswerOk;
    };
    EXPECT_EQ(c.result, Run("*.htm"));
    std::vector<std::string> lines = StatusLines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Processing files... (2 files match the filter)"));
    EXPECT_EQ(c.mode == kErrorsAsk ? 1u : 0u, questions.size());
    if (!questions.empty()) {
      EXPECT_EQ("An error during processing this file has happened:\n\n" + dir.Join(long_name) +
                    "\nError: File or path name too long\n\nSkip this file and continue processing?",
                questions[0]);
    }
    if (c.result == kWorkerFileErrors) {
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Processing files... (file 2 of 2)..."));
      EXPECT_NE(std::string::npos, finished_text.find("1 file was skipped after an error:\n" + dir.Join(long_name)))
          << finished_text;
    }
  }
  std::string log = log_dir.Read("zolvane.log");
  EXPECT_NE(std::string::npos, log.find("] Error: " + dir.Join(long_name) + ": File or path name too long")) << log;
}
