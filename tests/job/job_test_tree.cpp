// job_test_tree.cpp: scratch trees as the job's web root, and reading back what a run logged.
#include "tests/job/job_test_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/job_handover.h"
#include "job/window_state.h"
#include "job/job_run.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/support/job_window.h"
#include "tests/support/temp_dir.h"

namespace {
// The walk PrepareWalk made last, with the values and counts it reads and writes.
struct PreparedWalk {
  RunValues values;
  JobStatistics statistics;
  // Declared last so that it is destroyed first, while the values and counts it works on still
  // exist.
  std::unique_ptr<Walk> walk;
};
PreparedWalk prepared;
}  // namespace

// Cuts the tree's path and one separator off the joined path, so with a tree at /tmp/t the start
// "sub" becomes /tmp/t/sub and then "sub" again. An empty start is passed on as it is and means
// the root.
Walk& PrepareWalk(const TempDir& dir, const std::string& start, const char* filter, bool subdirs,
                  const LinkForms& forms, WalkMode mode) {
  return PrepareWalkAt(dir.path, start.empty() ? start : dir.Join(start).substr(dir.path.size() + 1), filter,
                       subdirs, forms, mode);
}

// The returned walk belongs to the file's single prepared set: the next call destroys it, so a
// test must not keep the reference across two calls.
Walk& PrepareWalkAt(const std::string& web_root, const std::string& start, const char* filter, bool subdirs,
                    const LinkForms& forms, WalkMode mode) {
  std::string root = web_root + kPlatSeparator;
  std::string starting = start.empty() ? root : root + start + kPlatSeparator;
  RunRequest request;
  request.filter = filter;
  request.web_root_dir = root;
  request.starting_dir = starting;
  request.base_url = "www.example.com";
  request.include_subdirs = subdirs;
  // The old walk has to go before the values and counts under it are overwritten.
  prepared.walk.reset();
  prepared.values = RunValues{};
  EXPECT_TRUE(RunTextsFor(request, &prepared.values.texts));
  prepared.values.link_forms = forms;
  prepared.values.walk_mode = mode;
  prepared.statistics = JobStatistics{};
  prepared.walk.reset(new Walk(prepared.values, prepared.statistics));
  Walk& walk = *prepared.walk;
  StartWalk(walk);
  UpdateRelativeDir(walk);
  return walk;
}

// Fresh events and zeroed flags keep a pause or an answer of one test from reaching the next. No
// worker may still be waiting on the old events when they are closed here.
void ResetJobSignals() {
  PlatCloseEvent(paused_event);
  PlatCloseEvent(continue_event);
  paused_event = PlatCreateEvent();
  continue_event = PlatCreateEvent();
  stop_state.store(0);
  decision = 0;
  operation_error = 0;
}

// Takes what stands between "] " and ": \t" on lines that open with a bracket: "[x] a.htm: \tok"
// has them at 2 and 9, so 5 characters from 4 give "a.htm". Other lines are passed over.
std::vector<std::string> LoggedPaths(const std::string& log_text) {
  std::vector<std::string> paths;
  std::istringstream lines(log_text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t start = line.find("] ");
    size_t end = line.find(": \t");
    if (line.rfind("[", 0) == 0 && start != std::string::npos && end != std::string::npos)
      paths.push_back(line.substr(start + 2, end - start - 2));
  }
  return paths;
}

std::vector<std::string> LoggedErrors(const std::string& log_text) {
  std::vector<std::string> errors;
  std::istringstream lines(log_text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline splits at the newline only, so a log with CRLF endings leaves the carriage return on
    // the text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("] Error: ") != std::string::npos) errors.push_back(line.substr(line.find("Error: ")));
  }
  return errors;
}

// Keeps the order in which the platform lists the entries, unsorted. The listing call takes no
// path, hence the change of directory for the length of this function.
std::vector<std::string> ListingOrder(const std::string& directory) {
  ScopedCurrentDir here(directory);
  std::vector<std::string> names;
  PlatDirEntry entry;
  PlatListing* listing = PlatListFirst(&entry);
  if (!listing) return names;
  do {
    if (strcmp(entry.name, ".") != 0 && strcmp(entry.name, "..") != 0) names.push_back(entry.name);
  } while (PlatListNext(listing, &entry));
  PlatListClose(listing);
  return names;
}

time_t LocalTime(int hour, int minute) {
  struct tm parts = {};
  parts.tm_year = 126;
  parts.tm_mon = 11;
  parts.tm_mday = 21;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // Leaves it to mktime to find out whether daylight saving applies, so the hour given is the
  // local wall-clock hour.
  parts.tm_isdst = -1;
  return mktime(&parts);
}

void ResetSettings() {
  settings_store.results_redirection = 0;
  settings_store.make_baks = 0;
  settings_store.logging = 0;
  // Zero is the mode that asks about each failing file.
  settings_store.corrupt_files_action = 0;
  settings_store.long_work_beep = 0;
  settings_store.include_subdirs = 1;
}

KeepCurrentDir::KeepCurrentDir() {
  char directory[1024];
  if (PlatCurrentDirectory(directory, sizeof directory) == 0) {
    saved = directory;
    return;
  }
  // Reached when the current directory cannot be read, for instance because it was removed or its
  // path outgrows the buffer; the temp directory then serves as the place to return to.
  std::error_code error;
  saved = std::filesystem::temp_directory_path(error).string();
}

KeepCurrentDir::~KeepCurrentDir() {
  if (!saved.empty()) PlatChangeDirectory(saved.c_str());
}

// The order matters: the window is closed first, then the worker is waited for, and only after
// that are the log, the thread handle and the events it uses let go.
void ReleaseRun(long bound_ms) {
  CloseJobWindow();
  PlatWaitThread(worker_thread, bound_ms);
  if (LogIsOpen()) LogStop(0, 0, 0, 0);
  PlatCloseThread(worker_thread);
  worker_thread = nullptr;
  PlatCloseEvent(paused_event);
  PlatCloseEvent(continue_event);
  paused_event = continue_event = nullptr;
  ReplaceRedirectionHistory(HistoryList{});
}

RunRequest TreeRunRequest(const std::string& root) {
  RunRequest request;
  request.filter = "*.htm";
  request.web_root_dir = root;
  request.starting_dir = root;
  request.base_url = "www.example.com";
  request.include_subdirs = true;
  request.read_settings = StoreLiveSettings;  // as a front end reads its store
  return request;
}

int RunToItsEnd(const RunRequest& request, long bound_ms) {
  job_start_time = PlatNow();
  job_running = 1;
  EXPECT_EQ(0, StartJob(request));
  EXPECT_TRUE(PumpUntilFinished(bound_ms)) << "the run did not end";
  // The run's end message comes from a thread that may still be finishing, so its exit code is
  // read only after this wait. If it cannot be read, -1 is returned.
  EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, bound_ms));
  int result = -1;
  EXPECT_TRUE(PlatThreadExitCode(worker_thread, &result));
  return result;
}
