// restore_run_test.cpp: whole restores from StartJob to the handled end, after a run in place with
// backups: the tree comes back as it was, pages that are not their backup's conversion are left
// and named, and no failed call of the restore loses a text.
#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/host.h"
#include "job/job_control.h"
#include "job/job_run.h"
#include "job/job_state.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/fault_loop.h"
#include "tests/support/fault_modes.h"
#include "tests/support/job_window.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {
constexpr long kBound = 10000;  // no step of a run takes that long; it only keeps a broken run from hanging

// Pages the plain run converts, one it leaves alone, and the forms only the extended run converts.
const std::map<std::string, std::string> kSite = {
    {"index.htm", "<a href=\"http://www.example.com/docs/guide.htm\">guide</a>\r\n"},
    {"docs/guide.htm", "<img src=\"/img/x.gif\"><a href=\"http://www.example.com/index.htm\">\n"},
    {"docs/plain.htm", "<p>nothing of the site here</p>\n"},
    {"docs/unquoted.htm", "<img src=/img/x.gif><a href='http://www.example.com/'>\n"},
    {"style.css", "body { background: url(/img/back.gif) }\n"},
    {"notes.txt", "http://www.example.com/ not a page\n"},
};

// The user's answers in ask mode: Retry where the box offers it, go on after a page that cannot
// be processed, OK to every notice.
int AnswerBox(const std::string&, const std::string&, unsigned type) {
  if ((type & 0xF) == kBoxAbortRetryIgnore) return kAnswerRetry;
  if ((type & 0xF) == kBoxYesNo) return kAnswerYes;
  return kAnswerOk;
}

class RestoreRun : public testing::Test {
 protected:
  void SetUp() override {
    OpenJobWindow();
    ResetSettings();
    settings_store.make_baks = 1;
    job_waits = JobWaits{};
    log_path = log_dir.Join("zolvane.log");
    scripted_host.on_box = AnswerBox;
    for (const auto& [name, text] : kSite) dir.Write(name, text);
  }
  void TearDown() override {
    CloseJobWindow();
    PlatWaitThread(worker_thread, kBound);
    if (LogIsOpen()) LogStop(0, 0, 0, 0);
    ReplaceRedirectionHistory(HistoryList{});
  }
  RunRequest Request(bool restore) const {
    RunRequest request;
    request.filter = "*.htm";
    request.web_root_dir = dir.path + kPlatSeparator;
    request.starting_dir = request.web_root_dir;
    request.base_url = "www.example.com";
    request.include_subdirs = true;
    request.link_forms = forms;
    request.restore = restore;
    request.read_settings = StoreLiveSettings;
    return request;
  }
  // A run or a restore as the window starts it, handled to its end; the FinishReason, or -1 when
  // it did not start. A fault loop's call, armed by the caller, ends with the run: the test's own
  // waits are not the run's calls.
  int Run(bool restore, FailedCall* call = nullptr) {
    OpenJobWindow();
    scripted_host.on_box = AnswerBox;
    job_start_time = PlatNow();
    job_running = 1;
    if (StartJob(Request(restore)) != 0) {
      job_running = 0;
      return -1;
    }
    EXPECT_TRUE(PumpUntilFinished(kBound)) << "the run did not end";
    if (call) call->Disarm();
    EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, kBound));
    return job_window_finish_reason;
  }
  std::vector<std::string> Skipped() const {
    std::vector<std::string> named;
    for (const HostCall& call : HostCallsOf("skipped"))
      if (call.caption == kLeftPageReason) named.push_back(call.text);
    return named;
  }
  std::string FullPath(const std::string& name) const {
    std::string path = dir.Join(name);
    for (char& c : path)
      if (c == '/') c = kPlatSeparator;
    return path;
  }

  KeepCurrentDir kept;  // a run ends in its starting directory, which goes with the test
  TempDir dir;
  TempDir log_dir;
  LinkForms forms;
};

}  // namespace

TEST_F(RestoreRun, RestoreAfterARunGivesTheTreeBeforeIt) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended forms" : "double-quoted forms");
    forms.extended = extended;
    const auto before = dir.Tree();
    ASSERT_EQ(kFinishAllProcessed, Run(false));
    const auto converted = dir.Tree();
    const int backups = extended ? 4 : 2;  // the two pages with quoted links, the others with the extension
    ASSERT_EQ(before.size() + backups, converted.size());

    RestoreCounts counts;
    ASSERT_EQ(kRestoreCountDone, CountRestorablePages(Request(true), counts));
    EXPECT_EQ(backups, counts.pages_restorable);
    EXPECT_EQ(0, counts.pages_left);
    EXPECT_FALSE(counts.unread);
    EXPECT_EQ(converted, dir.Tree()) << "counting changes nothing";

    EXPECT_EQ(kFinishAllProcessed, Run(true));
    EXPECT_EQ(before, dir.Tree());
    EXPECT_EQ(backups, job_window_results.counts.pages_restored);
    EXPECT_EQ(0, job_window_results.counts.pages_left);
    EXPECT_TRUE(HostCallsOf("box").empty()) << "a restore converts nothing, and says no such thing";
  }
}

TEST_F(RestoreRun, PagesThatAreNotTheirBackupsConversionAreLeftAndNamed) {
  settings_store.logging = 1;
  ASSERT_EQ(kFinishAllProcessed, Run(false));
  dir.Write("index.htm", dir.Read("index.htm") + "<p>edited since</p>");
  dir.Write("docs/guide.htm.bak", "<p>some other backup</p>");
  dir.Write("docs/plain.htm.bak", "<p>a backup of another text</p>");
  const auto left_as_they_were = dir.Tree();

  RestoreCounts counts;
  ASSERT_EQ(kRestoreCountDone, CountRestorablePages(Request(true), counts));
  EXPECT_EQ(0, counts.pages_restorable);
  EXPECT_EQ(3, counts.pages_left);
  ResetScriptedHost();

  EXPECT_EQ(kFinishAllProcessed, Run(true));
  EXPECT_EQ(left_as_they_were, dir.Tree());
  EXPECT_EQ(0, job_window_results.counts.pages_restored);
  EXPECT_EQ(3, job_window_results.counts.pages_left);
  std::vector<std::string> named = Skipped();
  std::sort(named.begin(), named.end());
  std::vector<std::string> expected = {FullPath("docs/guide.htm"), FullPath("docs/plain.htm"), FullPath("index.htm")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, named);
  const std::string log = log_dir.Read("zolvane.log");
  for (const std::string& path : expected)
    EXPECT_NE(std::string::npos, log.find(path + ": \t" + kLeftPageReason)) << log;
  EXPECT_NE(std::string::npos, log.find("Restored from their backups: 0 pages; left as they are: 3")) << log;
}

TEST_F(RestoreRun, RestoreWithRedirectedResultsIsRefused) {
  ASSERT_EQ(kFinishAllProcessed, Run(false));
  TempDir out;
  settings_store.results_redirection = 1;
  HistoryList history;
  history.entries.push_back(out.path);
  ReplaceRedirectionHistory(std::move(history));
  const auto converted = dir.Tree();

  RestoreCounts counts;
  EXPECT_EQ(kRestoreCountRedirecting, CountRestorablePages(Request(true), counts));
  EXPECT_EQ(-1, Run(true));
  std::vector<HostCall> boxes = HostCallsOf("box");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Cannot restore backups", boxes[0].caption);
  EXPECT_NE(std::string::npos, boxes[0].text.find("in place only")) << boxes[0].text;
  EXPECT_EQ(converted, dir.Tree());
  EXPECT_TRUE(out.Tree().empty());
}

// Every platform call of a restore failed in turn, in skip, stop and ask-Retry modes: each page
// ends restored (backup gone) or as the run left it (converted, backup whole); a converted text
// may stay only in the holding file beside a restored page; a clean finish restored every page.
TEST_F(RestoreRun, EachFailedCallOfARestoreKeepsEveryText) {
  const auto original = dir.Tree();
  ASSERT_EQ(kFinishAllProcessed, Run(false));
  const auto converted = dir.Tree();
  ASSERT_EQ(kFinishAllProcessed, Run(true));
  ASSERT_EQ(original, dir.Tree());

  for (FaultMode mode : kFaultModes) {
    settings_store.corrupt_files_action = ErrorHandlingOf(mode);
    SCOPED_TRACE(NameOf(mode));
    ForEachFailedCall(FaultKindsOf(mode), [&](FailedCall& call) {
      for (const auto& [name, text] : original) dir.Write(name, text);
      for (const auto& [name, text] : converted) dir.Write(name, text);
      call.Arm();
      const int reason = Run(true, &call);
      if (call.number() == 0) {
        ASSERT_GT(call.count(), 10);
      }
      const auto now = dir.Tree();
      if (reason == -1) {
        EXPECT_EQ(converted, now) << "a restore that did not start changed the tree";
        return;
      }
      int restored = 0;
      for (const auto& [name, text] : original) {
        if (converted.at(name) == text) {
          EXPECT_EQ(text, now.at(name)) << name << " had no backup";
          continue;
        }
        const auto bak = now.find(name + ".bak");
        if (bak == now.end()) {
          EXPECT_EQ(text, now.at(name)) << name << " lost its backup unrestored";
          ++restored;
        } else {
          EXPECT_EQ(text, bak->second) << name;
          EXPECT_EQ(converted.at(name), now.at(name)) << name;
        }
      }
      for (const auto& [name, text] : now) {
        if (name.find("~tempold.$$$") == std::string::npos) {
          EXPECT_TRUE(converted.count(name)) << name << " left behind";
        } else {
          // Only the converted text of a restored page may stay in the holding file.
          const std::string page = name.substr(0, name.size() - 12) + (name.size() > 12 ? "" : "");
          bool is_converted_text = false;
          for (const auto& [other, other_text] : converted)
            if (other.compare(0, page.size(), page) == 0 && other_text == text && !now.count(other + ".bak") &&
                converted.count(other + ".bak"))
              is_converted_text = true;
          EXPECT_TRUE(is_converted_text) << name << ": " << text;
        }
      }
      if (reason == kFinishAllProcessed) {
        EXPECT_EQ(2, restored);
      }
      EXPECT_EQ(restored, job_window_results.counts.pages_restored) << "the count says what was restored";
      for (const auto& [name, text] : now)
        if (name.find("~tempold.$$$") != std::string::npos) std::filesystem::remove(dir.Join(name));
    });
  }
}

// A holding file left over beside a page may hold the only copy of a text: the count says that
// folder could not be looked at, and the restore leaves its pages and ends with files skipped.
TEST_F(RestoreRun, LeftoverHoldingFileKeepsItsFolderFromTheRestore) {
  settings_store.corrupt_files_action = kErrorsSkip;
  const auto original = dir.Tree();
  ASSERT_EQ(kFinishAllProcessed, Run(false));
  dir.Write("docs/~tempold.$$$", "only copy of something");
  const std::string converted_guide = dir.Read("docs/guide.htm");

  RestoreCounts counts;
  ASSERT_EQ(kRestoreCountDone, CountRestorablePages(Request(true), counts));
  EXPECT_EQ(1, counts.pages_restorable);
  EXPECT_TRUE(counts.unread);

  EXPECT_EQ(kFinishFilesSkipped, Run(true));
  EXPECT_EQ(original.at("index.htm"), dir.Read("index.htm"));
  EXPECT_FALSE(dir.Exists("index.htm.bak"));
  EXPECT_EQ(converted_guide, dir.Read("docs/guide.htm"));
  EXPECT_EQ(original.at("docs/guide.htm"), dir.Read("docs/guide.htm.bak"));
  EXPECT_EQ("only copy of something", dir.Read("docs/~tempold.$$$"));
  EXPECT_EQ(1, job_window_results.counts.pages_restored);
}
