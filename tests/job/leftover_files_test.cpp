// leftover_files_test.cpp: the working files an interrupted run left beside the pages: a copy of a
// page or backup goes at the next run and is named, any other stays and refuses its folder's pages
// with a message that names it as it is named; a preview says the same and removes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "job/activity_log.h"
#include "job/host.h"
#include "job/job_control.h"
#include "job/job_messages.h"
#include "job/job_run.h"
#include "job/job_state.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/job_window.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr long kBound = 10000;  // only keeps a broken run from hanging

const char kOriginal[] = "<a href=\"http://www.example.com/x.htm\">";
const char kConverted[] = "<a href=\"../x.htm\">";

class Leftovers : public testing::Test {
 protected:
  void SetUp() override {
    OpenJobWindow();
    ResetSettings();
    settings_store.make_baks = 1;
    settings_store.corrupt_files_action = 1;  // skip the file
    settings_store.logging = 1;
    job_waits = JobWaits{};
    log_path = log_dir.Join("zolvane.log");
  }
  void TearDown() override { ReleaseRun(kBound); }

  // A run over the tree as the window's Start makes it, handled to its end; its worker's result.
  int Run(bool dry_run, int jobs = 1) {
    OpenJobWindow();
    RunRequest request = TreeRunRequest(dir.path + kPlatSeparator);
    request.dry_run = dry_run;
    request.jobs = jobs;
    return RunToItsEnd(request, kBound);
  }
  // The reasons the run named left-out entries with, each after the entry's name, sorted: folders
  // are walked in the order the file system lists them.
  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (const auto& call : HostCallsOf("skipped")) {
      const size_t name_at = call.text.find_last_of(kPlatSeparator);
      notes.push_back(call.text.substr(name_at + 1) + ": " + call.caption);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
  }
  // The words of the file errors the run reported, each after its page's name, sorted.
  std::vector<std::string> FileErrors() {
    std::vector<std::string> errors;
    for (const auto& call : HostCallsOf("post")) {
      if (call.message != WM_JOB_FILE_ERROR) continue;
      const size_t name_at = call.text.find_last_of(kPlatSeparator);
      errors.push_back(call.text.substr(name_at + 1) + ": " + ErrorText(static_cast<int>(call.lparam)));
    }
    std::sort(errors.begin(), errors.end());
    return errors;
  }

  KeepCurrentDir kept;  // a run ends in its starting directory, which goes with the test
  TempDir dir;
  TempDir log_dir;
};

const char kRemoved[] = "a working file left by an interrupted run, byte for byte the same as ";

TEST_F(Leftovers, CopiesGoAndAnyOtherStaysNamedAsItIs) {
  // Left by a run killed at different moments: a copy of a page's backup, of a page, a holding
  // file of an earlier version that is a backup's copy, and a converted text only there.
  dir.Write("a/p.htm", kConverted);
  dir.Write("a/p.htm.bak", kOriginal);
  dir.Write("a/~tempfil.$$$", kOriginal);
  dir.Write("b/p.htm", kOriginal);
  dir.Write("b/~tempfil.4.$$$", kOriginal);
  dir.Write("c/p.htm", kConverted);
  dir.Write("c/p.htm.bak", kOriginal);
  dir.Write("c/~tempold.$$$", kOriginal);
  dir.Write("d/p.htm", kOriginal);
  dir.Write("d/~tempfil.4.$$$", kConverted);
  // Not a copy of a page or backup of its folder: another file of the same bytes is no page.
  dir.Write("e/p.htm", kOriginal);
  dir.Write("e/notes.txt", "other text");
  dir.Write("e/~tempfil.$$$", "other text");

  for (bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run ? "preview" : "real run");
    const auto before = dir.Tree();
    EXPECT_EQ(kWorkerFileErrors, Run(dry_run));
    const std::string outcome = dry_run ? ": the run would remove it" : ": removed";
    EXPECT_EQ((std::vector<std::string>{"~tempfil.$$$: " + std::string(kRemoved) + "p.htm.bak" + outcome,
                                        "~tempfil.4.$$$: " + std::string(kRemoved) + "p.htm" + outcome,
                                        "~tempold.$$$: " + std::string(kRemoved) + "p.htm.bak" + outcome}),
              Notes());
    // The others stay, and their folders' pages are refused with each leftover's own name.
    const std::vector<std::string> errors = FileErrors();
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ(0u, errors[0].find("p.htm: A file ~tempfil.$$$ left by an interrupted run")) << errors[0];
    EXPECT_EQ(0u, errors[1].find("p.htm: A file ~tempfil.4.$$$ left by an interrupted run")) << errors[1];
    if (dry_run) {
      EXPECT_EQ(before, dir.Tree()) << "a preview removes nothing";
      continue;
    }
    EXPECT_FALSE(dir.Exists("a/~tempfil.$$$"));
    EXPECT_FALSE(dir.Exists("b/~tempfil.4.$$$"));
    EXPECT_FALSE(dir.Exists("c/~tempold.$$$"));
    EXPECT_EQ(kConverted, dir.Read("d/~tempfil.4.$$$"));
    EXPECT_EQ("other text", dir.Read("e/~tempfil.$$$"));
    // The folders freed are converted: b's page now, a's and c's were already.
    EXPECT_EQ(kConverted, dir.Read("b/p.htm"));
    EXPECT_EQ(kOriginal, dir.Read("b/p.htm.bak"));
    EXPECT_EQ(kOriginal, dir.Read("d/p.htm"));
    // The log tells each removal.
    const std::string log = log_dir.Read("zolvane.log");
    EXPECT_NE(std::string::npos, log.find(std::string(kRemoved) + "p.htm: removed")) << log;
  }
}

}  // namespace
