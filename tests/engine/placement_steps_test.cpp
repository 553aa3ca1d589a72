// placement_steps_test.cpp: every guarded step of the placement made to fail for real, and what
// Abort, Retry and Ignore leave on disk.
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/output_placement.h"
#include "engine/placement_errors.h"
#include "job/job_state.h"
#include "platform/platform.h"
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
  if (c.reply == kIgnore) {
    EXPECT_TRUE(fs::is_directory(dir.Join("web/p.htm.bak"))) << "the older backup stays";
  }
}

// Where the error-handling mode answers for the user, nobody chose to go on without a backup:
// the page stays unchanged and is one file error, for the older backup in the way and for a .bak
// name past the limit of one name alike.
struct NoBackupCase {
  const char* what;
  int mode;
  bool long_name;  // else the older backup is a directory
};

class NoBackupWithoutAsking : public Placement, public ::testing::WithParamInterface<NoBackupCase> {};

TEST_P(NoBackupWithoutAsking, PageStaysAndIsAFileError) {
  const NoBackupCase& c = GetParam();
#ifdef _WIN32
  // A page's whole path is held to MAX_PATH there, long before one name reaches its limit.
  if (c.long_name) GTEST_SKIP() << "a name near the limit of one name does not fit a path here";
#endif
  options.user_answers = c.mode == kErrorsAsk;
  file_reply = c.mode == kErrorsStop ? kAbort : kIgnore;
  Settings(false, true);
  // 251 bytes and ".htm": the name fits, its .bak does not.
  const std::string name = c.long_name ? std::string(251, 'n') + ".htm" : "p.htm";
  dir.Write(InPage(name), kPage);
  if (!c.long_name) fs::create_directories(dir.Join("web/p.htm.bak/inside"));

  EXPECT_EQ(kConvertFailed, Run(name));
  EXPECT_TRUE(questions.empty()) << "no question, automatic or not";
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(FullPathOf(InPage(name)), reports[0].path);
  EXPECT_EQ(c.long_name ? kErrorNameTooLong : kErrorNoBackup, reports[0].error);
  EXPECT_EQ(file_reply, decision) << "the mode's answer to the file error reaches the walk";
  EXPECT_EQ(kPage, dir.Read(InPage(name)));
  EXPECT_FALSE(dir.Exists("web/~tempfil.$$$"));
  if (!c.long_name) {
    EXPECT_TRUE(fs::is_directory(dir.Join("web/p.htm.bak/inside")));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, NoBackupWithoutAsking,
                         ::testing::Values(NoBackupCase{"SkipBackupInTheWay", kErrorsSkip, false},
                                           NoBackupCase{"StopBackupInTheWay", kErrorsStop, false},
                                           NoBackupCase{"SkipLongName", kErrorsSkip, true},
                                           NoBackupCase{"AskLongName", kErrorsAsk, true}),
                         [](const ::testing::TestParamInfo<NoBackupCase>& info) {
                           return std::string(info.param.what);
                         });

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
  // Locked once the converted text is written beside it.
  AtCheck([&] { lock.Hold(dir.Join("web"), "p.htm"); });
  script = {{c.reply, [&] {
               if (c.reply == kRetry) lock.Release();
             }}};

  EXPECT_EQ(c.result, Run());
  lock.Release();
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(c.format, questions[0].format);
  EXPECT_EQ(FullPathOf("web/p.htm"), questions[0].path);
  EXPECT_NE(0, questions[0].error);
  EXPECT_EQ(1, url_count) << "the pass counted the page's URL, whatever became of the page";

  if (c.reply == kRetry) {
    ExpectWalkGoesOn();
    EXPECT_EQ(Converted(0), dir.Read("web/p.htm"));
    EXPECT_EQ(c.make_baks, dir.Exists("web/p.htm.bak"));
    if (c.make_baks) {
      EXPECT_EQ(kPage, dir.Read("web/p.htm.bak"));
    }
  } else {
    EXPECT_EQ(kPage, dir.Read("web/p.htm")) << "the page stays unchanged";
    // A second name made for the backup may be held by the same lock: then it is only another
    // name of the unchanged page.
    if (dir.Exists("web/p.htm.bak")) {
      EXPECT_TRUE(PlatSameFile(dir.Join("web/p.htm.bak").c_str(), dir.Join("web/p.htm").c_str()));
    }
  }
  EXPECT_FALSE(dir.Exists("web/~tempold.$$$"));
  if (!lock.whole_directory) {
    EXPECT_FALSE(dir.Exists("web/~tempfil.$$$"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LockedPage,
    ::testing::Values(LockedPageCase{"BackupAbort", true, kAbort, kConvertFailed, kAskBackUpPage},
                      LockedPageCase{"BackupRetry", true, kRetry, kConvertDone, kAskBackUpPage},
                      LockedPageCase{"BackupIgnore", true, kIgnore, kConvertUnchanged, kAskBackUpPage},
                      LockedPageCase{"RemoveAbort", false, kAbort, kConvertFailed, kAskRemovePage},
                      LockedPageCase{"RemoveRetry", false, kRetry, kConvertDone, kAskRemovePage},
                      LockedPageCase{"RemoveIgnore", false, kIgnore, kConvertUnchanged, kAskRemovePage}),
    [](const ::testing::TestParamInfo<LockedPageCase>& info) { return std::string(info.param.what); });

// --- replacing: the converted text cannot take the page's name --------------------------------

struct LockedTempCase {
  const char* what;
  bool make_baks;
  int reply;
  ConvertResult result;
  const char* format;  // without backups the one step that replaces the page is asked about
  const char* asked;   // the file the question names
};

class LockedTemporary : public Placement, public ::testing::WithParamInterface<LockedTempCase> {};

TEST_P(LockedTemporary, PageIsNeverLeftWithoutItsText) {
  const LockedTempCase& c = GetParam();
#ifndef _WIN32
  if (!RunningAsRoot()) GTEST_SKIP() << "locking one name of a directory needs another owner for it";
#endif
  Settings(false, c.make_baks);
  dir.Write("web/p.htm", kPage);
  AtCheck([&] { lock.Hold(dir.Join("web"), "~tempfil.$$$"); });
  script = {{c.reply, [&] {
               if (c.reply == kRetry) lock.Release();
             }}};

  EXPECT_EQ(c.result, Run());
  lock.Release();
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(c.format, questions[0].format);
  EXPECT_EQ(FullPathOf(c.asked), questions[0].path);
  EXPECT_FALSE(dir.Exists("web/~tempold.$$$"));
  if (c.reply == kRetry) {
    ExpectWalkGoesOn();
    EXPECT_EQ(Converted(0), dir.Read("web/p.htm"));
    EXPECT_EQ(c.make_baks, dir.Exists("web/p.htm.bak"));
  } else {
    EXPECT_EQ(kPage, dir.Read("web/p.htm")) << "the page gets its own text back";
    EXPECT_FALSE(dir.Exists("web/p.htm.bak"));
    EXPECT_EQ(c.reply, decision);
    EXPECT_EQ(c.result == kConvertDone ? 1 : 0, statistics.urls_converted)
        << "only a page counted as converted keeps its URLs in the run's total";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LockedTemporary,
    ::testing::Values(
        // The backup is a copy of the page, made before the one step that replaces the page, which
        // is asked about; an ignored replacement leaves the page unchanged, without the copy, and
        // not counted as converted.
        LockedTempCase{"BackupAbort", true, kAbort, kConvertFailed, kAskRemovePage, "web/p.htm"},
        LockedTempCase{"BackupRetry", true, kRetry, kConvertDone, kAskRemovePage, "web/p.htm"},
        LockedTempCase{"BackupIgnore", true, kIgnore, kConvertUnchanged, kAskRemovePage, "web/p.htm"},
        LockedTempCase{"NoBackupAbort", false, kAbort, kConvertFailed, kAskRemovePage, "web/p.htm"},
        LockedTempCase{"NoBackupRetry", false, kRetry, kConvertDone, kAskRemovePage, "web/p.htm"},
        LockedTempCase{"NoBackupIgnore", false, kIgnore, kConvertUnchanged, kAskRemovePage, "web/p.htm"}),
    [](const ::testing::TestParamInfo<LockedTempCase>& info) { return std::string(info.param.what); });

// Another program writes the page while the question about its replacement waits: the retried
// step sees it, the page stays as that program wrote it, and neither the conversion of its older
// text nor the copy made for the backup is left.
TEST_F(Placement, APageWrittenWhileItsReplacementIsAskedAboutIsLeftAsWritten) {
#ifndef _WIN32
  if (!RunningAsRoot()) GTEST_SKIP() << "locking one name of a directory needs another owner for it";
#endif
  Settings(false, true);
  dir.Write("web/p.htm", kPage);
  AtCheck([&] { lock.Hold(dir.Join("web"), "~tempfil.$$$"); });
  script = {{kRetry, [&] {
               lock.Release();
               dir.Write("web/p.htm", "intruder");
             }}};
  EXPECT_EQ(kConvertFailed, Run());
  lock.Release();
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(kAskRemovePage, questions[0].format);
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(kErrorPageChanged, reports[0].error);
  EXPECT_EQ("intruder", dir.Read("web/p.htm"));
  EXPECT_FALSE(dir.Exists("web/p.htm.bak"));
  EXPECT_FALSE(dir.Exists("web/~tempfil.$$$"));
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
  page_values.relative_dir = "\\do*cs\\sub\\";
  page_values.tree_dir = page_values.relative_dir;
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
               if (c.lock_previous) {
                 lock.Release();
               } else {
                 fs::remove_all(dir.Join("out/docs/p.htm.bak"));
               }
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
  if (c.tree_backup) {
    EXPECT_EQ(c.tree_backup, dir.Read("out/docs/p.htm.bak"));
  } else if (!whole_directory) {
    EXPECT_FALSE(fs::is_regular_file(dir.Join("out/docs/p.htm.bak")));
  }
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
        // Ignored: the new copy would replace the previous result, but a locked one cannot be
        // replaced and is never written through: the page is a file error.
        PreviousCase{"RenameIgnore", true, kIgnore, kConvertFailed, "previous", nullptr}),
    [](const ::testing::TestParamInfo<PreviousCase>& info) { return std::string(info.param.what); });

}  // namespace
