// fault_run_test.cpp: whole runs over a small tree with each platform call of the run failed in
// turn, in skip, stop and ask-Retry modes: every page ends untouched or converted, nothing is lost,
// and neither the run's end nor its log claims a page that was not converted.
#include <gtest/gtest.h>

#include <errno.h>

#include <map>
#include <string>
#include <vector>

#include "job/activity_log.h"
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

// --- the tree, its run and the window's answers, over the job's interfaces -----------------------

constexpr long kBound = 10000;  // no step of a run takes that long; it only keeps a broken run from hanging

const char kOriginal[] = "<a href=\"http://www.example.com/x.htm\">";
const char kPreviousResult[] = "previous result";
// Every page holds one URL of the site; what it becomes at its depth below the web root.
std::string ConvertedAt(int depth) { return depth == 0 ? "<a href=\"x.htm\">" : "<a href=\"../x.htm\">"; }

struct TreePage {
  const char* name;  // relative to the web root, with '/'
  int depth;
};
const TreePage kPages[] = {{"index.htm", 0}, {"about.htm", 0}, {"docs/guide.htm", 1}, {"docs/more.htm", 1}};

// The user's answers in ask mode: Retry where the box offers it, skip a page that cannot be
// processed, OK to every notice.
int AnswerBox(const std::string&, const std::string&, unsigned type) {
  if ((type & 0xF) == kBoxAbortRetryIgnore) return kAnswerRetry;
  if ((type & 0xF) == kBoxYesNo) return kAnswerYes;
  return kAnswerOk;
}

struct RunOutcome {
  bool started = false;  // StartJob started a worker
  bool ended = false;    // its end was handled
  int finish_reason = -1;
  std::vector<std::string> pages_done;  // full paths the run named as gone through with URLs
  std::string log;
};

// Backups are on in both: in place, or into a redirection tree that holds every page's previous
// result.
struct Placing {
  const char* what;
  bool redirecting;
};
const Placing kPlacings[] = {{"in place", false}, {"redirected over previous results", true}};

// The tree with the log on, run as the window's Start does, with a platform call failed.
class TreeRun {
 public:
  TreeRun(const Placing& how, FaultMode mode, int thread_count) : placing(how), jobs(thread_count) {
    OpenJobWindow();
    ResetSettings();
    settings_store.make_baks = 1;
    settings_store.results_redirection = how.redirecting ? 1 : 0;
    HistoryList history;
    history.entries.push_back(out.path);
    ReplaceRedirectionHistory(std::move(history));
    settings_store.logging = 1;
    settings_store.corrupt_files_action = ErrorHandlingOf(mode);
    job_waits = JobWaits{};
    log_path = log_dir.Join("zolvane.log");
    scripted_host.on_box = AnswerBox;
    for (const TreePage& page : kPages) {
      dir.Write(page.name, kOriginal);
      if (how.redirecting) out.Write(page.name, kPreviousResult);
    }
  }
  // The run's worker, events and log go with it, so that the next test starts from nothing.
  ~TreeRun() { ReleaseRun(kBound); }

  RunOutcome Run(FailedCall& call) {
    RunOutcome outcome;
    std::string root = dir.path + kPlatSeparator;
    job_start_time = PlatNow();
    job_running = 1;
    call.Arm();
    RunRequest request = TreeRunRequest(root);
    request.jobs = jobs;
    outcome.started = StartJob(request) == 0;
    if (outcome.started) outcome.ended = PumpUntilFinished(kBound);
    call.Disarm();
    outcome.finish_reason = job_window_finish_reason;
    for (const auto& call_made : HostCallsOf("page"))
      if (call_made.count > 0) outcome.pages_done.push_back(call_made.text);
    outcome.log = log_dir.Read("zolvane.log");
    return outcome;
  }

  const Placing placing;
  const int jobs;
  TempDir dir;
  TempDir out;  // the redirection directory, outside the web root
  TempDir log_dir;

 private:
  KeepCurrentDir kept_;  // a run ends in its starting directory, which goes with the test
};

// True when full_path names the page (the run names pages by their full paths).
bool Names(const std::string& full_path, const std::string& page) {
  std::string tail = page;
  for (char& c : tail)
    if (c == '/') c = kPlatSeparator;
  return full_path.size() > tail.size() && full_path.compare(full_path.size() - tail.size(), tail.size(), tail) == 0 &&
         full_path[full_path.size() - tail.size() - 1] == kPlatSeparator;
}

std::string Text(const std::map<std::string, std::string>& tree, const std::string& name) {
  auto it = tree.find(name);
  return it == tree.end() ? "(none)" : it->second;
}

// In place: the page is its own text or converted, and a converted page has its own text whole
// in its backup. Redirected: the page is never written; its tree copy is the previous result or
// converted, and the previous result survives, as the copy or whole in the copy's backup.
// True when the page counts as converted.
bool ExpectPageWhole(const TreeRun& run, const std::map<std::string, std::string>& web,
                     const std::map<std::string, std::string>& tree, const TreePage& page) {
  const std::string bak_name = std::string(page.name) + ".bak";
  if (!run.placing.redirecting) {
    const std::string text = Text(web, page.name);
    const std::string bak = Text(web, bak_name);
    const bool converted = text == ConvertedAt(page.depth);
    EXPECT_TRUE(converted || text == kOriginal) << text;
    if (converted) {
      EXPECT_EQ(kOriginal, bak) << "converted without its backup";
    } else {
      EXPECT_TRUE(bak == kOriginal || bak == "(none)") << bak;
    }
    return converted;
  }
  EXPECT_EQ(kOriginal, Text(web, page.name)) << "the page itself is never written when redirecting";
  EXPECT_EQ(0u, web.count(bak_name));
  const std::string copy = Text(tree, page.name);
  const std::string bak = Text(tree, bak_name);
  const bool converted = copy == ConvertedAt(page.depth);
  EXPECT_TRUE(converted || copy == kPreviousResult || copy == "(none)") << copy;
  EXPECT_TRUE(bak == kPreviousResult || bak == "(none)") << bak;
  EXPECT_TRUE(copy == kPreviousResult || bak == kPreviousResult) << "the previous result is lost";
  return converted;
}

void ExpectWholeAndHonest(const TreeRun& run, const RunOutcome& outcome, const FailedCall& call) {
  const auto web = run.dir.Tree();
  const auto tree = run.out.Tree();
  // A removal that keeps failing leaves its working file behind; the pages must still be whole.
  for (const auto* files : {&web, &tree}) {
    if (call.persistent()) break;
    for (const auto& [name, text] : *files) {
      EXPECT_EQ(std::string::npos, name.find("~tempfil.$$$")) << name << " left behind";
      EXPECT_EQ(std::string::npos, name.find("~tempold.$$$")) << name << " left behind";
    }
  }
  int converted = 0;
  const std::vector<std::string> logged = LoggedPaths(outcome.log);
  for (const TreePage& page : kPages) {
    SCOPED_TRACE(page.name);
    const bool is_converted = ExpectPageWhole(run, web, tree, page);
    if (is_converted) ++converted;
    // Neither the front end nor the log names a page as gone through that was not converted.
    for (const std::string& done : outcome.pages_done) {
      if (Names(done, page.name)) {
        EXPECT_TRUE(is_converted) << "named as converted: " << done;
      }
    }
    for (const std::string& line : logged) {
      if (Names(line, page.name)) {
        EXPECT_TRUE(is_converted) << "logged as converted: " << line;
      }
    }
  }
  if (!outcome.started) {
    EXPECT_EQ(0, converted) << "a run that did not start converted pages";
    return;
  }
  EXPECT_TRUE(outcome.ended) << "the run did not end";
  EXPECT_EQ(0, job_running);
  // A clean finish is said only when every page went through, and the tree has pages to find.
  if (outcome.finish_reason == kFinishAllProcessed) {
    EXPECT_EQ(static_cast<int>(sizeof kPages / sizeof kPages[0]), converted);
  }
  EXPECT_NE(kFinishNoFiles, outcome.finish_reason) << "a failed call is no empty tree";
  EXPECT_EQ(converted, job_window_results.counts.urls_converted) << "the run's total counts converted pages only";
}

}  // namespace

TEST(FaultRun, WholeRunSurvivesEachFailedCall) {
  // On one thread, and on several, where the failing call falls in whichever page's thread
  // happens to make it.
  for (int jobs : {1, 3}) {
    for (const Placing& placing : kPlacings) {
      for (FaultMode mode : kFaultModes) {
        SCOPED_TRACE(std::string(placing.what) + ", " + NameOf(mode) + ", " + std::to_string(jobs) + " threads");
        // A call failing for good is answered Retry for ever, so the asking mode fails each call once.
        const std::vector<FaultKind> kinds = mode == FaultMode::kAskRetry
                                                 ? std::vector<FaultKind>{FaultKind::kOnce}
                                                 : std::vector<FaultKind>{FaultKind::kOnce, FaultKind::kPersistent};
        ForEachFailedCall(kinds, [&](FailedCall& call) {
          TreeRun run(placing, mode, jobs);
          RunOutcome outcome = run.Run(call);
          if (call.number() == 0) {
            ASSERT_TRUE(outcome.started && outcome.ended);
            ASSERT_EQ(kFinishAllProcessed, outcome.finish_reason);
            ASSERT_GT(call.count(), 20) << "a run makes platform calls";
          }
          ExpectWholeAndHonest(run, outcome, call);
        });
      }
    }
  }
}
