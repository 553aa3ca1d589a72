// placement_steps_test.cpp: every guarded step of the placement made to fail for real, and what
// Abort, Retry and Ignore leave on disk.
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/output_placement.h"
#include "job/job_state.h"
#include "tests/engine/placement_fixture.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

const char kAskRemoveOlderBackup[] =
    "Cannot remove an older backup file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without creating a backup?";
const char kAskBackUpPage[] =
    "Cannot rename this original file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";
const char kAskRemovePage[] =
    "Cannot update the original file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating the file?";
const char kAskRenameConverted[] =
    "Cannot rename the converted file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";
const char kAskCreateDirectory[] =
    "Cannot create the following directory:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore "
    "the error and continue skipping the file of this directory?";
const char* const kAskBackUpPrevious = kAskBackUpPage;
const char kAskDeletePreviousBackup[] =
    "Cannot delete this old backup file:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore the "
    "error and continue without updating this file?";

// Checks that a retried step that went through lets the walk go on.
void ExpectWalkGoesOn() {
  EXPECT_EQ(0, decision);
  EXPECT_EQ(0, stop_state.load());
}

// --- replacing: .bak of the page in the way ---------------------------------------------------

struct AnswerCase {
  const char* what;
  int reply;
  ConvertResult result;
  Tree after;  // files below web/ once done
};

class OlderBackupInTheWay : public Placement, public ::testing::WithParamInterface<AnswerCase> {};

// The older backup is a directory: it cannot be removed as a file.
TEST_P(OlderBackupInTheWay, AnswerDecidesWhatIsKept) {
  const AnswerCase& c = GetParam();
  Settings(false, true);
  dir.Write("web/p.htm", kPage);
  fs::create_directories(dir.Join("web/p.htm.bak/inside"));
  script = {{c.reply, [&] {
               if (c.reply == kRetry) fs::remove_all(dir.Join("web/p.htm.bak"));
             }}};

  EXPECT_EQ(c.result, Run());
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(kAskRemoveOlderBackup, questions[0].format);
  EXPECT_EQ(FullPathOf("web/p.htm.bak"), questions[0].path);
  EXPECT_NE(0, questions[0].error);
  Tree web;
  for (const auto& [path, text] : dir.Tree()) web[path.substr(4)] = text;
  EXPECT_EQ(c.after, web);
  if (c.reply == kRetry) ExpectWalkGoesOn();
  if (c.reply == kIgnore) EXPECT_TRUE(fs::is_directory(dir.Join("web/p.htm.bak"))) << "the older backup stays";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OlderBackupInTheWay,
    ::testing::Values(AnswerCase{"Abort", kAbort, kConvertAborted, {{"p.htm", kPage}}},
                      AnswerCase{"Retry", kRetry, kConvertDone, {{"p.htm", Converted(0)}, {"p.htm.bak", kPage}}},
                      AnswerCase{"Ignore", kIgnore, kConvertDone, {{"p.htm", Converted(0)}}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.what); });

// --- replacing: the page cannot leave its name ------------------------------------------------

struct LockedPageCase {
  const char* what;
  bool make_baks;
  int reply;
  ConvertResult result;
  const char* format;
};

class LockedPage : public Placement, public ::testing::WithParamInterface<LockedPageCase> {};

TEST_P(LockedPage, AnswerDecidesWhatIsKept) {
  const LockedPageCase& c = GetParam();
  Settings(false, c.make_baks);
  dir.Write("web/p.htm", kPage);
  // A read-only directory must already hold a writable temporary file.
  dir.Write("web/~tempfil.$$$", "stale");
  lock.Hold(dir.Join("web"), "p.htm");
  script = {{c.reply, [&] {
               if (c.reply == kRetry) lock.Release();
             }}};

  EXPECT_EQ(c.result, Run());
  lock.Release();
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(c.format, questions[0].format);
  EXPECT_EQ(FullPathOf("web/p.htm"), questions[0].path);
  EXPECT_NE(0, questions[0].error);
  EXPECT_EQ(1, url_count) << "the page's URLs count as for a converted page";

  if (c.reply == kRetry) {
    ExpectWalkGoesOn();
    EXPECT_EQ(Converted(0), dir.Read("web/p.htm"));
    EXPECT_EQ(c.make_baks, dir.Exists("web/p.htm.bak"));
    if (c.make_baks) EXPECT_EQ(kPage, dir.Read("web/p.htm.bak"));
  } else {
    EXPECT_EQ(kPage, dir.Read("web/p.htm")) << "the page stays unchanged";
    EXPECT_FALSE(dir.Exists("web/p.htm.bak"));
  }
  EXPECT_FALSE(dir.Exists("web/~tempold.$$$"));
  if (!lock.whole_directory) EXPECT_FALSE(dir.Exists("web/~tempfil.$$$"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LockedPage,
    ::testing::Values(LockedPageCase{"BackupAbort", true, kAbort, kConvertFailed, kAskBackUpPage},
                      LockedPageCase{"BackupRetry", true, kRetry, kConvertDone, kAskBackUpPage},
                      LockedPageCase{"BackupIgnore", true, kIgnore, kConvertDone, kAskBackUpPage},
                      LockedPageCase{"RemoveAbort", false, kAbort, kConvertFailed, kAskRemovePage},
                      LockedPageCase{"RemoveRetry", false, kRetry, kConvertDone, kAskRemovePage},
                      LockedPageCase{"RemoveIgnore", false, kIgnore, kConvertDone, kAskRemovePage}),
    [](const ::testing::TestParamInfo<LockedPageCase>& info) { return std::string(info.param.what); });

// Without a backup the page's text waits under a holding name; one left over from an interrupted
// run is never overwritten, so the page stays as it is.
TEST_F(Placement, LeftoverHoldingFileIsKeptAndThePageStays) {
  Settings(false, false);
  dir.Write("web/p.htm", kPage);
  dir.Write("web/~tempold.$$$", "text of an interrupted run");
  script = {{kIgnore, nullptr}};
  EXPECT_EQ(kConvertDone, Run());
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(kAskRemovePage, questions[0].format);
  EXPECT_EQ(EEXIST, questions[0].error);
  EXPECT_EQ((Tree{{"web/p.htm", kPage}, {"web/~tempold.$$$", "text of an interrupted run"}}), dir.Tree());
}

// --- replacing: the converted text cannot take the page's name --------------------------------

struct LockedTempCase {
  const char* what;
  bool make_baks;
  int reply;
  ConvertResult result;
};

class LockedTemporary : public Placement, public ::testing::WithParamInterface<LockedTempCase> {};

TEST_P(LockedTemporary, PageIsNeverLeftWithoutItsText) {
  const LockedTempCase& c = GetParam();
#ifndef _WIN32
  if (!RunningAsRoot()) GTEST_SKIP() << "locking one name of a directory needs another owner for it";
#endif
  Settings(false, c.make_baks);
  dir.Write("web/p.htm", kPage);
  dir.Write("web/~tempfil.$$$", "");
  lock.Hold(dir.Join("web"), "~tempfil.$$$");
  script = {{c.reply, [&] {
               if (c.reply == kRetry) lock.Release();
             }}};

  EXPECT_EQ(c.result, Run());
  lock.Release();
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(kAskRenameConverted, questions[0].format);
  EXPECT_EQ(FullPathOf("web/~tempfil.$$$"), questions[0].path);
  EXPECT_FALSE(dir.Exists("web/~tempold.$$$"));
  if (c.reply == kRetry) {
    ExpectWalkGoesOn();
    EXPECT_EQ(Converted(0), dir.Read("web/p.htm"));
    EXPECT_EQ(c.make_baks, dir.Exists("web/p.htm.bak"));
  } else {
    EXPECT_EQ(kPage, dir.Read("web/p.htm")) << "the page gets its own text back";
    EXPECT_FALSE(dir.Exists("web/p.htm.bak"));
    EXPECT_EQ(c.reply, decision);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LockedTemporary,
    ::testing::Values(LockedTempCase{"BackupAbort", true, kAbort, kConvertFailed},
                      LockedTempCase{"BackupRetry", true, kRetry, kConvertDone},
                      LockedTempCase{"BackupIgnore", true, kIgnore, kConvertDone},
                      LockedTempCase{"NoBackupAbort", false, kAbort, kConvertFailed},
                      LockedTempCase{"NoBackupRetry", false, kRetry, kConvertDone},
                      LockedTempCase{"NoBackupIgnore", false, kIgnore, kConvertDone}),
    [](const ::testing::TestParamInfo<LockedTempCase>& info) { return std::string(info.param.what); });

// Another program takes the page's name meanwhile: neither text can go back there, so both stay
// and the run ends before the next page could overwrite the converted text.
TEST_F(Placement, WhenNeitherTextCanTakeThePageNameBothStayAndTheRunEnds) {
#ifndef _WIN32
  if (!RunningAsRoot()) GTEST_SKIP() << "locking one name of a directory needs another owner for it";
#endif
  for (bool make_baks : {true, false}) {
    SCOPED_TRACE(make_baks ? "backups" : "no backups");
    fs::remove_all(dir.Join("web"));
    fs::create_directories(dir.Join("web"));
    questions.clear();
    answered = 0;
    decision = 0;
    Settings(false, make_baks);
    dir.Write("web/p.htm", kPage);
    dir.Write("web/~tempfil.$$$", "");
    lock.Hold(dir.Join("web"), "~tempfil.$$$");
    script.clear();
    script.push_back({kIgnore, [&] {
                        lock.Release();
                        dir.Write("web/p.htm", "intruder");
                        lock.Hold(dir.Join("web"), "~tempfil.$$$");
                      }});
    EXPECT_EQ(kConvertFailed, Run());
    lock.Release();
    ASSERT_EQ(1u, questions.size());
    EXPECT_EQ(kAskRenameConverted, questions[0].format);
    EXPECT_EQ(1, decision) << "the walk must stop";
    EXPECT_EQ("intruder", dir.Read("web/p.htm"));
    EXPECT_EQ(kPage, dir.Read(make_baks ? "web/p.htm.bak" : "web/~tempold.$$$"));
    EXPECT_EQ(Converted(0), dir.Read("web/~tempfil.$$$"));
  }
}

// --- redirection: the tree's directory cannot be made -----------------------------------------

class TreeDirectory : public Placement, public ::testing::WithParamInterface<int> {};

TEST_P(TreeDirectory, AnswerDecidesWhatHappens) {
  const int reply = GetParam();
  Settings(true, false);
  PageIn("docs/sub");
#ifdef _WIN32
  if (reply == kRetry) GTEST_SKIP() << "the obstacle used here is a name that cannot be mended";
  // '*' cannot stand in a name: the creation fails with an error other than a missing parent.
  strcpy(relative_dir, "\\do*cs\\sub\\");
  strcpy(tree_dir, relative_dir);
  std::string blocked = dir.Join("out\\do*cs\\sub");
#else
  // A link to itself: the creation fails with too many levels of links.
  fs::create_symlink("docs", dir.Join("out/docs"));
  std::string blocked = dir.Join("out/docs/sub");
#endif
  dir.Write("web/docs/sub/p.htm", kPage);
  script = {{reply, [&] {
               if (reply == kRetry) fs::remove(dir.Join("out/docs"));
             }}};

  ConvertResult result = Run();
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(kAskCreateDirectory, questions[0].format);
  EXPECT_EQ(blocked, questions[0].path);
  EXPECT_EQ(0, questions[0].error % 10) << "ten times the system's code";
  EXPECT_NE(0, questions[0].error);

  if (reply == kAbort) {
    EXPECT_EQ(kConvertAborted, result);
    EXPECT_TRUE(reports.empty());
  } else if (reply == kIgnore) {
    EXPECT_EQ(kConvertFailed, result);
    EXPECT_EQ(1u, reports.size()) << "the output then cannot be opened";
  } else {
    EXPECT_EQ(kConvertDone, result);
    ExpectWalkGoesOn();
    EXPECT_EQ(Converted(2), dir.Read("out/docs/sub/p.htm"));
  }
  EXPECT_EQ(kPage, dir.Read("web/docs/sub/p.htm"));
}

INSTANTIATE_TEST_SUITE_P(Answers, TreeDirectory, ::testing::Values(kAbort, kRetry, kIgnore),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == kAbort   ? "Abort"
                                              : info.param == kRetry ? "Retry"
                                                                     : "Ignore");
                         });

// --- redirection: the previous result's backup ------------------------------------------------

struct PreviousCase {
  const char* what;
  bool lock_previous;  // else the old .bak is a directory
  int reply;
  ConvertResult result;
  const char* tree_copy;   // the tree's copy afterwards; nullptr: the new result
  const char* tree_backup; // the .bak file afterwards; nullptr: none
};

class PreviousResult : public Placement, public ::testing::WithParamInterface<PreviousCase> {};

TEST_P(PreviousResult, AnswerDecidesWhatIsKept) {
  const PreviousCase& c = GetParam();
  PageIn("docs");
  Settings(true, true);
  dir.Write("web/docs/p.htm", kPage);
  dir.Write("out/docs/p.htm", "previous");
  if (c.lock_previous) {
    lock.Hold(dir.Join("out/docs"), "p.htm");
  } else {
    fs::create_directories(dir.Join("out/docs/p.htm.bak/inside"));
  }
  script = {{c.reply, [&] {
               if (c.reply != kRetry) return;
               if (c.lock_previous) lock.Release();
               else fs::remove_all(dir.Join("out/docs/p.htm.bak"));
             }}};

  EXPECT_EQ(c.result, Run());
  const bool whole_directory = lock.whole_directory;
  lock.Release();
  ASSERT_EQ(1u, questions.size());
  if (c.lock_previous) {
    EXPECT_EQ(kAskBackUpPrevious, questions[0].format);
    EXPECT_EQ(FullPathOf("out/docs/p.htm"), questions[0].path);
  } else {
    EXPECT_EQ(kAskDeletePreviousBackup, questions[0].format);
    EXPECT_EQ(FullPathOf("out/docs/p.htm.bak"), questions[0].path);
  }
  EXPECT_EQ(c.tree_copy ? std::string(c.tree_copy) : Converted(1), dir.Read("out/docs/p.htm"));
  if (c.tree_backup) EXPECT_EQ(c.tree_backup, dir.Read("out/docs/p.htm.bak"));
  else if (!whole_directory) EXPECT_FALSE(fs::is_regular_file(dir.Join("out/docs/p.htm.bak")));
  if (c.reply == kRetry) ExpectWalkGoesOn();
  EXPECT_EQ(kPage, dir.Read("web/docs/p.htm"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PreviousResult,
    ::testing::Values(
        // Abort never removes the previous result: it has no backup yet.
        PreviousCase{"OldBackupAbort", false, kAbort, kConvertFailed, "previous", nullptr},
        PreviousCase{"OldBackupRetry", false, kRetry, kConvertDone, nullptr, "previous"},
        PreviousCase{"OldBackupIgnore", false, kIgnore, kConvertDone, nullptr, nullptr},
        PreviousCase{"RenameAbort", true, kAbort, kConvertFailed, "previous", nullptr},
        PreviousCase{"RenameRetry", true, kRetry, kConvertDone, nullptr, "previous"},
        PreviousCase{"RenameIgnore", true, kIgnore, kConvertDone, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<PreviousCase>& info) { return std::string(info.param.what); });

}  // namespace
