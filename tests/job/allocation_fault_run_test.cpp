// allocation_fault_run_test.cpp: whole runs with the link report, the extended forms and the diff,
// with each allocation of the run failed in turn: the run always ends, as a page that failed or by
// the out-of-memory end, its pages whole, no working file left, the log's summary written, and
// neither the report nor the diff telling of what was not done.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/host.h"
#include "job/job_control.h"
#include "job/job_handover.h"
#include "job/job_run.h"
#include "job/job_state.h"
#include "job/link_report.h"
#include "job/run_preview.h"
#include "platform/faults.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/fault_loop.h"
#include "tests/support/job_window.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr long kBound = 10000;  // only keeps a broken run from hanging

// Two pages and a style sheet, each with links the passes convert and one the report lists.
struct TreePage {
  const char* name;
  const char* text;
  const char* converted;  // in the extended forms
};
const TreePage kPages[] = {
    {"index.htm", "<a href=\"http://www.example.com/docs/guide.htm\"><img src='/gone.png'>\n",
     "<a href=\"docs/guide.htm\"><img src='gone.png'>\n"},
    {"docs/guide.htm", "<p>\n<a href=\"/index.htm#top\">x</a> <a href=/docs/missing.htm>y</a>\n",
     "<p>\n<a href=\"../index.htm#top\">x</a> <a href=missing.htm>y</a>\n"},
    {"docs/style.css", "b { background: url(/gone.png) }\n", "b { background: url(../gone.png) }\n"},
};

struct RunSetup {
  const char* what;
  bool diff;  // a preview with its diff; else a real run with backups and the log
  bool redirecting;
  int jobs;
};
const RunSetup kRunSetups[] = {
    {"in place, report, extended", false, false, 1},
    {"in place on three threads, report, extended", false, false, 3},
    {"redirected, report, extended", false, true, 1},
    {"diff, report, extended", true, false, 1},
};

void CollectDiff(const char* text, size_t length, void* context) {
  const PlatAllocFaultHold held;  // the terminal's side, not the run's
  static_cast<std::vector<std::string>*>(context)->emplace_back(text, length);
}

struct RunOutcome {
  bool ended = false;
  int finish_reason = -1;
  std::string log;
  std::string report;  // "(none)" when not written
  std::vector<std::string> diffs;
  std::vector<std::string> box_captions;
  bool links_checked = false;
};

class TreeRun {
 public:
  explicit TreeRun(const RunSetup& how) : setup(how) {
    OpenJobWindow();
    ResetSettings();
    settings_store.make_baks = 1;
    settings_store.logging = 1;
    settings_store.corrupt_files_action = kErrorsSkip;
    settings_store.results_redirection = how.redirecting ? 1 : 0;
    HistoryList history;
    history.entries.push_back(out.path);
    ReplaceRedirectionHistory(std::move(history));
    job_waits = JobWaits{};
    log_path = log_dir.Join("zolvane.log");
    for (const TreePage& page : kPages) dir.Write(page.name, page.text);
  }
  // The run ends with the test, so that the next one starts from nothing.
  ~TreeRun() {
    ReleaseRun(kBound);
  }

  RunOutcome Run(FailedCall& allocation) {
    RunOutcome outcome;
    RunRequest request = TreeRunRequest(dir.path + kPlatSeparator);
    request.link_forms.extended = true;
    request.report_path = report_dir.Join("links.csv");
    request.jobs = setup.jobs;
    if (setup.diff) {
      request.diff_sink = CollectDiff;
      request.diff_context = &outcome.diffs;
    }
    job_start_time = PlatNow();
    job_running = 1;
    allocation.Arm();
    const bool started = StartJob(request) == 0;
    if (started) outcome.ended = PumpUntilFinished(kBound);
    allocation.Disarm();
    EXPECT_TRUE(started) << "the run starts on the window's side, where nothing failed";
    outcome.finish_reason = job_window_finish_reason;
    outcome.links_checked = job_window_results.report.checked;
    outcome.log = log_dir.Read("zolvane.log");
    const auto reports = report_dir.Tree();
    outcome.report = reports.count("links.csv") ? reports.at("links.csv") : "(none)";
    for (const auto& [name, text] : reports)
      EXPECT_EQ("links.csv", name) << "a working file of the report left behind";
    for (const HostCall& box : HostCallsOf("box")) outcome.box_captions.push_back(box.caption);
    return outcome;
  }

  const RunSetup setup;
  TempDir dir;
  TempDir out;  // the redirection directory
  TempDir log_dir;
  TempDir report_dir;

 private:
  KeepCurrentDir kept_;
};

std::string Text(const std::map<std::string, std::string>& tree, const std::string& name) {
  auto it = tree.find(name);
  return it == tree.end() ? "(none)" : it->second;
}

// The report's rows of the pages converted, in the order of the full report.
std::string RowsOf(const std::string& report, const std::set<std::string>& pages) {
  std::string kept;
  size_t at = 0;
  while (at < report.size()) {
    size_t end = report.find("\r\n", at);
    end = end == std::string::npos ? report.size() : end + 2;
    const std::string line = report.substr(at, end - at);
    if (at == 0 || pages.count(line.substr(0, line.find(',')))) kept += line;
    at = end;
  }
  return kept;
}

// Every page is its own text or converted (with its own text whole in its backup); nothing else
// is in the tree; the run ended and said so in the log; a clean finish converted everything; the
// report and the diff tell of converted pages only, as the run without faults told of them.
void ExpectWholeAndHonest(const TreeRun& run, const RunOutcome& outcome, const RunOutcome& clean) {
  ASSERT_TRUE(outcome.ended) << "the run did not end";
  EXPECT_EQ(0, job_running);
  EXPECT_FALSE(StopWakeSet()) << "the run's pool outlives it";
  const auto tree = run.dir.Tree();
  const auto results = run.out.Tree();
  std::set<std::string> converted;
  size_t expected_files = 0;
  size_t expected_results = 0;
  for (const TreePage& page : kPages) {
    SCOPED_TRACE(page.name);
    const std::string text = Text(tree, page.name);
    const std::string bak = Text(tree, std::string(page.name) + ".bak");
    ++expected_files;
    if (run.setup.redirecting) {
      EXPECT_EQ(page.text, text) << "the page itself is never written when redirecting";
      const std::string copy = Text(results, page.name);
      EXPECT_TRUE(copy == "(none)" || copy == page.converted) << copy;
      if (copy == page.converted) {
        converted.insert(page.name);
        ++expected_results;
      }
      continue;
    }
    if (run.setup.diff) {
      EXPECT_EQ(page.text, text) << "a preview writes nothing";
      EXPECT_EQ("(none)", bak);
      continue;
    }
    EXPECT_TRUE(text == page.text || text == page.converted) << text;
    if (text == page.converted) {
      converted.insert(page.name);
      EXPECT_EQ(page.text, bak) << "converted without its backup";
      ++expected_files;
    } else if (bak != "(none)") {
      EXPECT_EQ(page.text, bak);
      ++expected_files;
    }
  }
  EXPECT_EQ(expected_files, tree.size()) << "a working file left behind";
  EXPECT_EQ(expected_results, results.size()) << "a working file left in the redirection tree";

  // A log that was begun has its summary; a run that ended before its log was begun (the log
  // could not be opened, or memory ran out before) touched no page and said why.
  if (!run.setup.diff && outcome.log.find("Started processing:") != std::string::npos) {
    EXPECT_NE(std::string::npos, outcome.log.find("Stopped processing:")) << "no summary in the log";
  } else if (!run.setup.diff) {
    EXPECT_TRUE(converted.empty());
    EXPECT_EQ(kFinishFailed, outcome.finish_reason);
    const auto& boxes = outcome.box_captions;
    EXPECT_TRUE(std::find(boxes.begin(), boxes.end(), "Failed to open the log file") != boxes.end() ||
                std::find(boxes.begin(), boxes.end(), "Out of memory") != boxes.end())
        << ::testing::PrintToString(boxes);
  }
  // A run that ran out of memory outside a page ends as the walk without memory does.
  const auto& boxes = outcome.box_captions;
  const auto out_of_memory = std::find(boxes.begin(), boxes.end(), "Out of memory");
  if (out_of_memory != boxes.end()) {
    EXPECT_EQ(kFinishFailed, outcome.finish_reason);
    EXPECT_TRUE(std::find(out_of_memory, boxes.end(), "Processing aborted") != boxes.end() ||
                std::find(out_of_memory, boxes.end(), "Startup failure") != boxes.end())
        << ::testing::PrintToString(boxes);
  }
  // A report that memory ran out for is not written, and the run says so.
  const bool report_refused = std::find(outcome.box_captions.begin(), outcome.box_captions.end(),
                                        "Link report not written") != outcome.box_captions.end();
  EXPECT_EQ(report_refused, outcome.report == "(none)");
  // Nor does a front end take the unchecked links for links that lead somewhere.
  EXPECT_EQ(!report_refused, outcome.links_checked);
  if (outcome.finish_reason == kFinishAllProcessed) {
    if (!report_refused) {
      EXPECT_EQ(clean.report, outcome.report);
    }
    EXPECT_EQ(clean.diffs, outcome.diffs);
    if (!run.setup.diff) {
      EXPECT_EQ(sizeof kPages / sizeof kPages[0], converted.size());
    }
  } else {
    EXPECT_NE(kFinishNoFiles, outcome.finish_reason) << "a failed allocation is no empty tree";
  }
  // What a diff shows of a page is all of it, as the clean run showed it.
  for (const std::string& diff : outcome.diffs)
    EXPECT_NE(clean.diffs.end(), std::find(clean.diffs.begin(), clean.diffs.end(), diff)) << diff;
  if (outcome.report != "(none)") {
    // A preview's report tells of the pages the run would convert: those its diff shows.
    if (run.setup.diff) {
      for (const std::string& diff : outcome.diffs) {
        const size_t name = diff.find("+++ b/") + 6;
        converted.insert(diff.substr(name, diff.find('\n', name) - name));
      }
    }
    EXPECT_EQ(RowsOf(clean.report, converted), outcome.report);
  }
}

}  // namespace

TEST(AllocationFaultRun, EachFailedAllocationEndsTheRunWhole) {
  for (const RunSetup& setup : kRunSetups) {
    SCOPED_TRACE(setup.what);
    RunOutcome clean;
    // Every allocation in turn, up to one past the last a clean run makes: a failure path may
    // allocate more than the clean run, which the loop then fails too, until none fires.
    ForEachFailedCall({FaultKind::kAllocation}, [&](FailedCall& allocation) {
      TreeRun run(setup);
      const RunOutcome outcome = run.Run(allocation);
      if (allocation.number() != 0) {
        ExpectWholeAndHonest(run, outcome, clean);
        return;
      }
      clean = outcome;
      ASSERT_TRUE(clean.ended);
      ASSERT_EQ(kFinishAllProcessed, clean.finish_reason);
      ASSERT_NE("(none)", clean.report);
      EXPECT_NE(std::string::npos, clean.report.find("gone.png,missing")) << clean.report;
      if (setup.diff) {
        EXPECT_EQ(sizeof kPages / sizeof kPages[0], clean.diffs.size());
      }
      ExpectWholeAndHonest(run, clean, clean);
      ASSERT_GT(allocation.count(), 50) << "a run allocates";
    });
  }
}
