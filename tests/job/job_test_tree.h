// job_test_tree.h: puts a scratch tree in place as the job's web root and starting directory.
#ifndef ZOLVANE_TESTS_JOB_JOB_TEST_TREE_H
#define ZOLVANE_TESTS_JOB_JOB_TEST_TREE_H

#include <ctime>
#include <string>
#include <vector>

#include "job/directory_scan.h"
#include "job/run_request.h"
#include "tests/support/temp_dir.h"

// A walk of dir (starting in start, a relative directory or ""), on one thread, with the run's
// values built as StartJob builds them and counts of its own, the current directory set as the
// worker sets it. It stays until the next PrepareWalk.
Walk& PrepareWalk(const TempDir& dir, const std::string& start, const char* filter, bool subdirs,
                  const LinkForms& forms = LinkForms{}, WalkMode mode = kWalkConvert);
// The same for a web root given by its path (without a trailing separator).
Walk& PrepareWalkAt(const std::string& web_root, const std::string& start, const char* filter, bool subdirs,
                    const LinkForms& forms = LinkForms{}, WalkMode mode = kWalkConvert);
// Fresh events and a clear control state.
void ResetJobSignals();
// The full paths of the file lines of a log, in order.
std::vector<std::string> LoggedPaths(const std::string& log_text);
// The lines of a log that report errors.
std::vector<std::string> LoggedErrors(const std::string& log_text);
// The names the listing of directory yields, in its order ("." and ".." left out).
std::vector<std::string> ListingOrder(const std::string& directory);
// The time of day hour:minute on a fixed day, in local time: end-of-run texts show it.
time_t LocalTime(int hour, int minute);
// Neutral settings: in place, no backups, no log, ask on errors.
void ResetSettings();
// The request the window's Start makes for a run over the whole tree at root (ending in the
// separator): "*.htm" pages of www.example.com, subfolders included, the settings read from the store.
RunRequest TreeRunRequest(const std::string& root);

// Starts request as the window's Start does (the job window open), handles the window side's
// messages until the run ends (each wait up to bound_ms) and gives the worker's result.
int RunToItsEnd(const RunRequest& request, long bound_ms);

// The end of a test's last run: the job window closed, the worker waited for (up to bound_ms) and
// released with its events, the log closed and the redirection history emptied, so that the next
// test starts from nothing.
void ReleaseRun(long bound_ms);

// The process's current directory, put back at the end: a walk or a run leaves the process in a
// scratch tree that goes away with the test, and a later test could not even name where it is.
// Where the current directory cannot be named at the start, the system's temporary folder is
// put back instead.
struct KeepCurrentDir {
  KeepCurrentDir();
  ~KeepCurrentDir();
  KeepCurrentDir(const KeepCurrentDir&) = delete;
  KeepCurrentDir& operator=(const KeepCurrentDir&) = delete;
  std::string saved;
};

#endif
