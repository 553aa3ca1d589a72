// placement_fixture.h: a web root and a redirection directory on disk, the page context and the
// placement options handed to the conversion, a scripted window that answers the placement's
// questions, and real obstacles that make file operations fail.
#ifndef ZOLVANE_TESTS_ENGINE_PLACEMENT_FIXTURE_H
#define ZOLVANE_TESTS_ENGINE_PLACEMENT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/output_placement.h"
#include "engine/placement/placement_options.h"
#include "job/run_values.h"
#include "tests/engine/page_values.h"
#include "tests/support/temp_dir.h"

// Question answers as the window leaves them in stop_state.
constexpr int kIgnore = 0;
constexpr int kAbort = 1;
constexpr int kRetry = 3;

struct Question {
  std::string path;
  std::string format;
  int error;
};

struct FileReport {
  std::string path;
  int error;
};

// One answer of the window; before runs first, on the worker's side, to change the disk.
struct Answer {
  int reply;
  std::function<void()> before;
};

// Makes removing and renaming one file fail for real, also for root: on Windows the file is held
// open; on POSIX as root the directory gets the sticky bit, the file another owner, and the
// conversion runs under a third user id; on POSIX as another user the directory is made
// read-only, which locks every name in it (whole_directory).
struct FileLock {
  void Hold(const std::string& directory, const std::string& name);
  void Release();
  bool whole_directory = false;
  bool held = false;
  std::string directory;
  FILE* open_file = nullptr;
};

class Placement : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The page's directory below the web root, in both forms of the page context as the walk makes
  // them: dirs in the file system's case with '/', "" for the web root.
  void PageIn(const std::string& dirs);
  // The placement options the next Run hands in; the redirection directory is made when
  // redirecting, as the folder chooser names an existing one.
  void Settings(bool redirecting, bool make_baks, const std::string& redirection = "out");
  // Runs ConvertFile on name in the page's directory.
  ConvertResult Run(const std::string& name = "p.htm");
  // Runs ConvertFile on name in the current directory, with the fixture's context and options,
  // and adds its counts to the run's totals as the walk does.
  ConvertResult ConvertHere(const std::string& name);
  // Runs change once, at the placement's next look at whether the page changed since it was
  // opened: the output is written by then, the page not yet replaced.
  void AtCheck(std::function<void()> change);

  std::string PageDir() const { return page_dirs_.empty() ? "web" : "web/" + page_dirs_; }
  std::string InPage(const std::string& file) const { return PageDir() + "/" + file; }
  // The page's place in the redirection tree: directories in their own case where the file
  // system keeps case, lower case on Windows (as relative_dir names them).
  std::string InTree(const std::string& file) const;
  std::string FullPathOf(const std::string& relative) const;

  TempDir dir;
  PageValues page_values;
  PlacementOptions options;
  std::vector<Answer> script;
  std::vector<Question> questions;
  std::vector<FileReport> reports;
  int file_reply = 0;
  int64_t url_count = 0;
  int64_t byte_count = 0;
  // The run's totals as the walk keeps them.
  JobStatistics statistics;
  FileLock lock;
  size_t answered = 0;  // answers of the script used so far

 private:
  std::string page_dirs_;
  // The current directory lies in the scratch tree for the whole test: a lock may run the
  // conversion under a user id that cannot reach the directory the test program started in.
  std::optional<ScopedCurrentDir> here_;
};

// A page with one convertible value; Converted gives what it becomes at a depth below the web
// root (0 for the web root itself).
extern const char kPage[];
extern const char kPlainPage[];
std::string Converted(int depth);

bool RunningAsRoot();

#endif
