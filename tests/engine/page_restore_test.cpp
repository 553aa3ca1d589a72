// page_restore_test.cpp: RestorePage after a conversion with backups: the backup's text comes back
// only onto its own conversion, and no failed step loses either text.
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/link_forms.h"
#include "engine/placement/page_restore.h"
#include "engine/placement_errors.h"
#include "job/job_state.h"
#include "job/placement_answers.h"
#include "platform/faults.h"
#include "tests/engine/placement_fixture.h"
#include "tests/support/fault_loop.h"
#include "tests/support/fault_modes.h"

namespace fs = std::filesystem;

namespace {

const char kAskRestoreBackup[] =
    "Cannot give this backup file its page's name:\n\n%s\nError: %s\n\nAbort processing, try again, or ignore "
    "the error and continue without restoring this file?";

// A page with a quoted and an unquoted link of the site: the extended forms convert both.
const char kMixedPage[] = "<a href=\"http://www.example.com/a.htm\">a</a><img src=/img/x.gif>\n";

class Restoring : public Placement {
 protected:
  // Converts p.htm with backups, as a run in place does, and checks that a backup was made.
  void ConvertWithBackup(const std::string& text) {
    dir.Write(InPage("p.htm"), text);
    Settings(false, true);
    ASSERT_EQ(kConvertDone, Run());
    ASSERT_EQ(text, dir.Read(InPage("p.htm.bak")));
    ASSERT_NE(text, dir.Read(InPage("p.htm")));
  }
  RestoreResult RestoreHere(bool dry_run = false) {
    ScopedCurrentDir here(dir.Join(PageDir()));
    return RestorePage("p.htm", page_values.Context(), options, JobPlacementQuestions(), dry_run);
  }
  LinkForms forms;
};

}  // namespace

TEST_F(Restoring, ConvertedPageGetsItsBackupBackByteForByte) {
  struct Case {
    const char* what;
    const char* dirs;
    const char* text;
    bool extended;
  } cases[] = {
      {"web root", "", kPage, false},
      {"a folder below", "docs/sub", kPage, false},
      {"extended forms", "docs", kMixedPage, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forms.extended = c.extended;
    page_values.link_forms = &forms;
    PageIn(c.dirs);
    ConvertWithBackup(c.text);
    const std::string converted = dir.Read(InPage("p.htm"));
    EXPECT_EQ(kRestoreDone, RestoreHere(true)) << "a dry run tells what it would do";
    EXPECT_EQ(converted, dir.Read(InPage("p.htm"))) << "and changes nothing";
    EXPECT_TRUE(dir.Exists(InPage("p.htm.bak")));

    EXPECT_EQ(kRestoreDone, RestoreHere());
    EXPECT_EQ(c.text, dir.Read(InPage("p.htm")));
    EXPECT_FALSE(dir.Exists(InPage("p.htm.bak")));
    EXPECT_FALSE(dir.Exists(InPage("~tempold.$$$")));
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(reports.empty());
  }
}

// The page is left as it is, its backup too, whenever the page is not the backup's conversion.
TEST_F(Restoring, PageThatIsNotItsBackupsConversionIsLeft) {
  struct Case {
    const char* what;
    std::function<void(TempDir&)> change;  // after the conversion
    RestoreResult expected;
  } cases[] = {
      {"edited since", [](TempDir& d) { d.Write("web/p.htm", Converted(0) + "<p>new</p>"); }, kRestoreLeft},
      {"another backup", [](TempDir& d) { d.Write("web/p.htm.bak", "<p>some other text</p>"); }, kRestoreLeft},
      {"converted with another Base URL", [](TempDir& d) { d.Write("web/p.htm.bak", "<img src=\"/img/y.gif\">"); },
       kRestoreLeft},
      {"backup is a folder",
       [](TempDir& d) {
         fs::remove(d.Join("web/p.htm.bak"));
         fs::create_directories(d.Join("web/p.htm.bak"));
       },
       kRestoreLeft},
      {"no backup", [](TempDir& d) { fs::remove(d.Join("web/p.htm.bak")); }, kRestoreNoBackup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.Join("web/p.htm.bak"));
    ConvertWithBackup(kPage);
    c.change(dir);
    const auto before = dir.Tree();
    for (bool dry_run : {true, false}) EXPECT_EQ(c.expected, RestoreHere(dry_run));
    EXPECT_EQ(before, dir.Tree());
    EXPECT_TRUE(reports.empty());
  }
}

TEST_F(Restoring, RefusedWithoutChangeBesideALeftoverHoldingFileOrWhenTheTextChanges) {
  ConvertWithBackup(kPage);
  dir.Write("web/~tempold.$$$", "only copy of something");
  auto before = dir.Tree();
  for (bool dry_run : {true, false}) {
    reports.clear();
    EXPECT_EQ(kRestoreFailed, RestoreHere(dry_run));
    EXPECT_EQ(before, dir.Tree());
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(kErrorLeftoverHolding, reports[0].error);
  }

  // Another program writes the page between the comparison and the renaming.
  fs::remove(dir.Join("web/~tempold.$$$"));
  reports.clear();
  AtCheck([&] { dir.Write("web/p.htm", "rewritten meanwhile"); });
  EXPECT_EQ(kRestoreFailed, RestoreHere());
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(kErrorPageChanged, reports[0].error);
  EXPECT_EQ("rewritten meanwhile", dir.Read("web/p.htm"));
  EXPECT_EQ(kPage, dir.Read("web/p.htm.bak"));
  EXPECT_FALSE(dir.Exists("web/~tempold.$$$"));
}

// The backup cannot take the page's name, and while the question waits another program writes the
// page: the retried step sees it and leaves both texts as they are, the page reported as changed.
TEST_F(Restoring, APageChangedWhileTheQuestionWaitsIsLeftWithItsBackup) {
  ConvertWithBackup(kPage);
  const std::string converted = Converted(0);
  bool found = false;
  for (long call = 1; call < 100 && !found; ++call) {
    questions.clear();
    reports.clear();
    answered = 0;
    decision = 0;
    script = {{kRetry, [&] {
                 if (questions.back().format == kAskRestoreBackup) dir.Write("web/p.htm", "intruder");
               }}};
    PlatFaultArm(call, EIO);
    RestoreResult result = RestoreHere();
    const bool fired = PlatFaultFired();
    PlatFaultDisarm();
    ASSERT_TRUE(fired) << "no call of the restore failed at the backup's renaming";
    if (questions.empty() || questions[0].format != kAskRestoreBackup) {
      // Another step failed: put the page as converted back for the next try.
      dir.Write("web/p.htm", converted);
      dir.Write("web/p.htm.bak", kPage);
      continue;
    }
    found = true;
    EXPECT_EQ(kRestoreFailed, result);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(kErrorPageChanged, reports[0].error);
    EXPECT_EQ("intruder", dir.Read("web/p.htm"));
    EXPECT_EQ(kPage, dir.Read("web/p.htm.bak"));
    EXPECT_FALSE(dir.Exists("web/~tempold.$$$")) << "the restore sets nothing aside";
  }
  EXPECT_TRUE(found);
}

// Every platform call of a restore failed in turn, in each error-handling mode: the page ends
// restored (its backup gone) or as it was (converted, its backup whole), nothing else is left
// beside it, and the result says which.
TEST_F(Restoring, EachFailedCallKeepsBothTexts) {
  const std::string converted = Converted(1);
  PageIn("docs");
  for (FaultMode mode : kFaultModes) {
    SCOPED_TRACE(NameOf(mode));
    ForEachFailedCall(FaultKindsOf(mode), [&](FailedCall& call) {
      fs::remove_all(dir.Join("web"));
      PageIn("docs");
      dir.Write(InPage("p.htm"), converted);
      dir.Write(InPage("p.htm.bak"), kPage);
      questions.clear();
      reports.clear();
      answered = 0;
      decision = 0;
      options.user_answers = mode == FaultMode::kAskRetry;
      const int reply = mode == FaultMode::kSkip ? kIgnore : mode == FaultMode::kStop ? kAbort : kRetry;
      script.assign(8, Answer{reply, nullptr});
      file_reply = mode == FaultMode::kStop ? kAbort : kIgnore;
      call.Arm();
      RestoreResult result = RestoreHere();
      call.Disarm();
      if (call.number() == 0) {
        ASSERT_EQ(kRestoreDone, result);
        ASSERT_GT(call.count(), 4);
      }
      const std::string page = dir.Read(InPage("p.htm"));
      const bool has_bak = dir.Exists(InPage("p.htm.bak"));
      for (const auto& entry : dir.Tree()) EXPECT_EQ(std::string::npos, entry.first.find("~temp")) << "set aside";
      if (result == kRestoreDone) {
        EXPECT_EQ(kPage, page);
        EXPECT_FALSE(has_bak);
      } else {
        EXPECT_EQ(converted, page);
        EXPECT_EQ(kPage, dir.Read(InPage("p.htm.bak")));
        EXPECT_TRUE(result == kRestoreFailed || result == kRestoreSkipped || result == kRestoreAborted ||
                    result == kRestoreLeft)
            << result;
        // A comparison that could not be made leaves the page as well, and says why.
        if (result == kRestoreFailed) {
          EXPECT_EQ(1u, reports.size());
        }
      }
      if (mode == FaultMode::kAskRetry && !questions.empty()) {
        EXPECT_EQ(kRestoreDone, result) << "Retry after a failed step goes through";
      }
    });
  }
}

#ifdef _WIN32
#include <windows.h>

namespace {
bool ReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}
void Writable(const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); }
}  // namespace

// A read-only page stays read-only through a run, a second run that replaces its older backup, a
// run without backups that replaces the page itself, and a restore; the system does refuse to
// delete a read-only file, so each of those steps depends on clearing it first.
TEST_F(Restoring, AReadOnlyPageStaysReadOnlyThroughEveryRunAndTheRestore) {
  const std::string page = dir.Join(InPage("p.htm"));
  const std::string backup = dir.Join(InPage("p.htm.bak"));
  dir.Write(InPage("probe"), "x");
  const std::string probe = dir.Join(InPage("probe"));
  ASSERT_TRUE(SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA(probe.c_str())) << "the refusal the steps work around";
  EXPECT_EQ(0, PlatRemoveFile(probe.c_str()));
  EXPECT_FALSE(dir.Exists(InPage("probe")));

  dir.Write(InPage("p.htm"), kPage);
  ASSERT_TRUE(SetFileAttributesA(page.c_str(), FILE_ATTRIBUTE_READONLY));
  Settings(false, true);
  ASSERT_EQ(kConvertDone, Run());
  EXPECT_EQ(Converted(0), dir.Read(InPage("p.htm")));
  EXPECT_TRUE(ReadOnly(page)) << "the converted page";
  EXPECT_TRUE(ReadOnly(backup)) << "the backup, the page as it was";

  // The page edited back to a convertible text (still read-only): the second run replaces the
  // read-only older backup.
  Writable(page);
  dir.Write(InPage("p.htm"), std::string(kPage) + "<p>again</p>\n");
  ASSERT_TRUE(SetFileAttributesA(page.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(kConvertDone, Run());
  EXPECT_EQ(std::string(kPage) + "<p>again</p>\n", dir.Read(InPage("p.htm.bak")));
  EXPECT_TRUE(ReadOnly(page));
  EXPECT_TRUE(ReadOnly(backup));

  // Restored: the backup's text takes the page's name, the converted page goes.
  EXPECT_EQ(kRestoreDone, RestoreHere());
  EXPECT_EQ(std::string(kPage) + "<p>again</p>\n", dir.Read(InPage("p.htm")));
  EXPECT_TRUE(ReadOnly(page));
  EXPECT_FALSE(dir.Exists(InPage("p.htm.bak")));
  EXPECT_FALSE(dir.Exists(InPage("~tempold.$$$")));

  // Without backups the read-only page itself is replaced.
  Settings(false, false);
  ASSERT_EQ(kConvertDone, Run());
  EXPECT_EQ(Converted(0) + "<p>again</p>\n", dir.Read(InPage("p.htm")));
  EXPECT_TRUE(ReadOnly(page));
  EXPECT_FALSE(dir.Exists(InPage("p.htm.bak")));
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(reports.empty());
  Writable(page);
}
#endif
