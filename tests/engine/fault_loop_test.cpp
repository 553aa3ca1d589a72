// fault_loop_test.cpp: ConvertFile on one page with each of its platform calls failed in turn, in
// every placement and every error-handling mode: the page is never lost or half replaced, and the
// result says what happened to it.
#include <gtest/gtest.h>

#include <errno.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/output_placement.h"
#include "engine/placement_errors.h"
#include "job/job_handover.h"
#include "job/run_values.h"
#include "platform/platform.h"
#include "job/directory_scan.h"
#include "job/placement_answers.h"
#include "tests/engine/page_values.h"
#include "tests/support/fault_loop.h"
#include "tests/support/fault_modes.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// --- the page, its run and the window's answers, over the engine's interfaces --------------------

const char kOriginal[] = "<p>x</p>\r\n<img src=\"/img/x.gif\">\r\n";
const char kConverted[] = "<p>x</p>\r\n<img src=\"../img/x.gif\">\r\n";  // the page is one level down
const char kOlderBackup[] = "older backup";
const char kPreviousResult[] = "previous result";

const char kPage[] = "web/docs/p.htm";
const char kPageBak[] = "web/docs/p.htm.bak";
const char kTreeCopy[] = "out/docs/p.htm";
const char kTreeBak[] = "out/docs/p.htm.bak";

// What the window leaves in stop_state: the skip and stop modes answer on their own; asked, the
// user answers Retry where a question offers it and skips a page that cannot be processed.
int ReportAnswer(FaultMode mode) { return mode == FaultMode::kStop ? kStopStop : kStopRun; }
int QuestionAnswer(FaultMode mode) {
  switch (mode) {
    case FaultMode::kSkip: return kStopRun;  // Ignore
    case FaultMode::kStop: return kStopStop;  // Abort
    case FaultMode::kAskRetry: return kStopRetry;
  }
  return kStopStop;
}
struct Placing {
  const char* what;
  bool redirecting;
  bool make_baks;
  bool previous_result;  // redirection: a result of an earlier run, with its directory, is there
};

// One page in web/docs below the web root web, converted as the walk would call ConvertFile.
class PageRun {
 public:
  PageRun(const Placing& placing, FaultMode mode, bool extended = false) : placing_(placing), mode_(mode) {
    forms_.extended = extended;
    page_.link_forms = &forms_;
    ResetScriptedHost();
    paused_event = PlatCreateEvent();
    continue_event = PlatCreateEvent();
    stop_state = kStopRun;
    decision = 0;
    operation_error = 0;
    statistics = JobStatistics{};
    page_.web_root_dir = dir_.Join("web") + kPlatSeparator;
    page_.relative_dir = "\\docs\\";
#ifdef _WIN32
    page_.tree_dir = "\\docs\\";
#else
    page_.tree_dir = "/docs/";
#endif
    options_.redirecting = placing.redirecting;
    options_.make_baks = placing.make_baks;
    options_.redirection_directory = dir_.Join("out");
    options_.user_answers = ErrorHandlingOf(mode) == kErrorsAsk;
    fs::create_directories(dir_.Join("out"));

    dir_.Write(kPage, kOriginal);
    if (!placing.redirecting && placing.make_baks) dir_.Write(kPageBak, kOlderBackup);
    if (placing.previous_result) dir_.Write(kTreeCopy, kPreviousResult);

    scripted_host.on_message = [this](unsigned message, uintptr_t, intptr_t lparam) {
      if (message == WM_JOB_FILE_ERROR) {
        reports.push_back(static_cast<int>(lparam));
        stop_state = ReportAnswer(mode_);
      } else if (message == WM_JOB_OPERATION_FAILED) {
        ++questions;
        stop_state = QuestionAnswer(mode_);
      }
      PlatSetEvent(continue_event);
    };
  }
  ~PageRun() {
    ResetScriptedHost();
    PlatCloseEvent(paused_event);
    PlatCloseEvent(continue_event);
    paused_event = continue_event = nullptr;
  }

  // Converts the page with call failed, and counts the calls.
  ConvertResult Convert(FailedCall& call) {
    ScopedCurrentDir here(dir_.Join("web/docs"));
    int64_t url_count = 0;
    int64_t byte_count = 0;
    call.Arm();
    ConvertResult result =
        ConvertFile("p.htm", page_.Context(), options_, JobPlacementQuestions(), url_count, byte_count);
    // The run's totals as the walk keeps them.
    AddPageCounts(statistics, result, url_count, byte_count);
    call.Disarm();
    return result;
  }

  std::map<std::string, std::string> Tree() const { return dir_.Tree(); }

  std::vector<int> reports;
  int questions = 0;
  // The run's totals as the walk keeps them.
  JobStatistics statistics;

 private:
  Placing placing_;
  FaultMode mode_;
  TempDir dir_;
  LinkForms forms_;
  PageValues page_;
  PlacementOptions options_;
};

std::string Text(const std::map<std::string, std::string>& tree, const char* name) {
  auto it = tree.find(name);
  return it == tree.end() ? "(none)" : it->second;
}

// What a case must leave, whatever call failed. Where every call from the failed one on fails, a
// working file cannot be removed again: the page itself is still whole.
void ExpectWholeAndHonest(const Placing& placing, const PageRun& run, ConvertResult result, const FailedCall& call) {
  const auto tree = run.Tree();
  for (const auto& [name, text] : tree) {
    if (!call.persistent()) {
      EXPECT_EQ(std::string::npos, name.find("~tempfil.$$$")) << name << " left behind";
      EXPECT_EQ(std::string::npos, name.find("~tempold.$$$")) << name << " left behind";
    }
  }

  const bool done = result == kConvertDone;
  if (!placing.redirecting) {
    const std::string page = Text(tree, kPage);
    EXPECT_TRUE(page == kOriginal || page == kConverted) << page;
    // Done is said of a converted page only, and of every converted page.
    EXPECT_EQ(done, page == kConverted) << "result " << result << ", page " << page;
    if (placing.make_baks) {
      const std::string bak = Text(tree, kPageBak);
      if (page == kConverted) {
        EXPECT_EQ(kOriginal, bak);
      } else {
        EXPECT_TRUE(bak == "(none)" || bak == kOlderBackup || bak == kOriginal) << bak;
      }
    } else {
      EXPECT_EQ(0u, tree.count(kPageBak));
    }
  } else {
    EXPECT_EQ(kOriginal, Text(tree, kPage)) << "the page itself is never written when redirecting";
    EXPECT_EQ(0u, tree.count(kPageBak));
    const std::string copy = Text(tree, kTreeCopy);
    const std::string bak = Text(tree, kTreeBak);
    EXPECT_EQ(done, copy == kConverted) << "result " << result << ", tree copy " << copy;
    if (placing.previous_result) {
      EXPECT_TRUE(copy == kPreviousResult || bak == kPreviousResult) << "the previous result is lost";
      EXPECT_TRUE(copy == kPreviousResult || copy == kConverted || copy == "(none)") << copy;
      EXPECT_TRUE(bak == kPreviousResult || bak == "(none)") << bak;
    } else {
      EXPECT_TRUE(copy == kConverted || copy == "(none)") << copy;
      EXPECT_EQ(0u, tree.count(kTreeBak));
    }
  }
  // Only a page that went through keeps its URL in the run's total.
  EXPECT_EQ(done ? 1 : 0, run.statistics.urls_converted);
  // A page that did not go through was reported or asked about.
  if (!done) {
    EXPECT_TRUE(!run.reports.empty() || run.questions > 0) << "result " << result << " without a word";
  }
}

const Placing kPlacings[] = {
    {"in place with backups", false, true, false},
    {"in place without backups", false, false, false},
    {"redirected, with backups, over a previous result", true, true, true},
    {"redirected into a new tree", true, false, false},
};

// The extended pass reads and writes the page in one piece: what it leaves must be as whole.
void SurvivesEachFailedCall(bool extended, const std::vector<FaultMode>& modes) {
  for (const Placing& placing : kPlacings) {
    for (FaultMode mode : modes) {
      SCOPED_TRACE(std::string(placing.what) + ", " + NameOf(mode));
      ForEachFailedCall(FaultKindsOf(mode), [&](FailedCall& call) {
        PageRun run(placing, mode, extended);
        ConvertResult result = run.Convert(call);
        if (call.number() == 0) {
          ASSERT_EQ(kConvertDone, result);
          ASSERT_GT(call.count(), 3) << "the conversion makes platform calls";
        }
        ExpectWholeAndHonest(placing, run, result, call);
        // A stop answer ends the walk before the next page.
        if (mode == FaultMode::kStop && result != kConvertDone && !run.reports.empty()) {
          EXPECT_EQ(kStopStop, decision);
        }
      });
    }
  }
}

}  // namespace

TEST(FaultLoop, ConvertFileSurvivesEachFailedCall) {
  SurvivesEachFailedCall(false, std::vector<FaultMode>(std::begin(kFaultModes), std::end(kFaultModes)));
}

TEST(FaultLoop, ExtendedPassSurvivesEachFailedCall) { SurvivesEachFailedCall(true, {FaultMode::kSkip}); }
