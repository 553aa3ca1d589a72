// parallel_run_test.cpp: whole runs with the pages converted on several threads against the same
// runs on one: the same trees, the same log (times masked), the same notes and questions in the
// same order; a stop answered No and Yes in each error-handling mode; a question put while the
// pages after it wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/link_forms.h"
#include "job/activity_log.h"
#include "job/host.h"
#include "job/job_control.h"
#include "job/job_handover.h"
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

constexpr long kBound = 20000;  // only keeps a broken run from hanging
constexpr int kThreads = 4;

// The folders of the site and how many pages each holds; "broken" pages cannot be converted where
// the tree is made with its failing folder.
struct Folder {
  const char* path;  // "" for the web root
  int pages;
};
const Folder kFolders[] = {{"", 9}, {"a", 14}, {"a/b", 11}, {"broken", 5}, {"c", 3}, {"c/d/e", 17}, {"z", 12}};

// A page's text: links of the site in the seven names' double quotes (absolute and from the
// root), other hosts, a link that stays as it is, and now and then a page with no URL of the site.
std::string PageText(const std::string& folder, int index) {
  if (index % 7 == 3) return "<p>nothing of the site here, " + std::to_string(index) + "</p>\n";
  std::string text = "<html><body>\n";
  for (int i = 0; i <= index % 5; ++i) {
    text += "<a href=\"http://www.example.com/" + folder + (folder.empty() ? "" : "/") + "p" + std::to_string(i) +
            ".htm\">" + std::to_string(i) + "</a>\n";
    text += "<img src=\"/img/i" + std::to_string(index + i) + ".gif\">\n";
  }
  text += "<a href=\"http://other.example.org/x.htm\">away</a> <a href=\"#top\">top</a>\n";
  text += std::string(static_cast<size_t>(200 + 37 * index), 'x') + "\n</body></html>\n";
  return text;
}

std::string PageName(const Folder& folder, int index) {
  return std::string(folder.path) + (folder.path[0] ? "/" : "") + "p" + std::to_string(index) + ".htm";
}

void WriteSite(const TempDir& dir, bool failing_folder) {
  for (const Folder& folder : kFolders)
    for (int i = 0; i < folder.pages; ++i) dir.Write(PageName(folder, i), PageText(folder.path, i));
  dir.Write("notes.txt", "not a page");
  // A page long enough for its pass to take threads of its own beside the pool's.
  std::string long_page;
  for (int i = 0; long_page.size() < (size_t{5} << 19); ++i) long_page += PageText("c", i);
  dir.Write("c/long.htm", long_page);
  // A folder whose working name is taken by a directory: none of its pages can be converted.
  if (failing_folder) std::filesystem::create_directories(dir.Join("broken/~tempfil.$$$"));
#ifndef _WIN32
  // Entries the walk leaves out and names, among the pages: links to a folder and to a page.
  for (const char* folder : {"a", "c/d/e", "z"}) {
    std::filesystem::create_directory_symlink(dir.Join("c"), dir.Join(std::string(folder) + "/link-to-c"));
    std::filesystem::create_symlink(dir.Join("a/p1.htm"), dir.Join(std::string(folder) + "/link.htm"));
  }
#endif
}

// How a run places its results.
struct Placing {
  const char* what;
  bool redirecting;
  bool backups;
};
const Placing kPlacings[] = {
    {"in place with backups", false, true},
    {"in place without backups", false, false},
    {"redirected with backups", true, true},
    {"redirected without backups", true, false},
};

// What a run showed and left, with its trees' own paths replaced by ROOT and OUT and the times of
// the log masked, so that runs of two trees compare.
struct Seen {
  int finish_reason = -1;
  std::map<std::string, std::string> web;
  std::map<std::string, std::string> out;
  std::string log;
  std::vector<std::string> calls;      // notes and boxes, in order
  std::vector<size_t> pages_at_boxes;  // the pages named as done when each box came
  int64_t urls = 0;
  int32_t processed = 0;
  int steps = 0;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

class ParallelRun : public testing::Test {
 protected:
  void SetUp() override {
    OpenJobWindow();
    ResetSettings();
    job_waits = JobWaits{};
  }
  // The run's worker, events and log go with the test, so that the next one starts from nothing.
  void TearDown() override { ReleaseRun(kBound); }

  // The settings of a run of placing in mode, the log in log_dir.
  void Configure(const Placing& placing, int mode, const TempDir& out, const TempDir& log_dir) {
    OpenJobWindow();
    ResetSettings();
    settings_store.make_baks = placing.backups ? 1 : 0;
    settings_store.results_redirection = placing.redirecting ? 1 : 0;
    HistoryList history;
    history.entries.push_back(out.path);
    ReplaceRedirectionHistory(std::move(history));
    settings_store.logging = 1;
    settings_store.corrupt_files_action = mode;
    log_path = log_dir.Join("zolvane.log");
  }

  // Starts a run of dir with jobs threads, as the window's Start does.
  void Start(const TempDir& dir, int jobs, const std::string& report_path = "", const LinkForms* forms = nullptr) {
    const std::string root = dir.path + kPlatSeparator;
    RunRequest request = TreeRunRequest(root);
    request.jobs = jobs;
    request.report_path = report_path;
    if (forms) request.link_forms = *forms;
    job_start_time = PlatNow();
    job_running = 1;
    ASSERT_EQ(0, StartJob(request));
  }

  // Ends a started run and gathers what it showed.
  Seen Finish(const TempDir& dir, const TempDir& out, const TempDir& log_dir) {
    Seen seen;
    EXPECT_TRUE(PumpUntilFinished(kBound)) << "the run did not end";
    EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, kBound));
    seen.finish_reason = job_window_finish_reason;
    seen.web = dir.Tree();
    seen.out = out.Tree();
    const auto masked = [&](const std::string& text) {
      return Replaced(Replaced(text, out.path, "OUT"), dir.path, "ROOT");
    };
    seen.log = std::regex_replace(masked(log_dir.Read("zolvane.log")), std::regex(R"(\[[^\]\n]*\])"), "[T]");
    for (const std::string& call : HostSequence({"page", "failed", "skipped", "box"})) seen.calls.push_back(masked(call));
    seen.pages_at_boxes = pages_at_boxes;
    seen.urls = job_window_results.counts.urls_converted;
    seen.processed = job_window_results.counts.files_processed;
    seen.steps = static_cast<int>(HostCallsOf("step").size());
    return seen;
  }

  // The boxes' answers: Yes to skip a page, Ignore a failed step, OK to a notice; and the count of
  // pages named as done when each came.
  void AnswerBoxes() {
    pages_at_boxes.clear();
    scripted_host.on_box = [this](const std::string&, const std::string&, unsigned type) {
      pages_at_boxes.push_back(HostCallsOf("page").size());
      if ((type & 0xF) == kBoxAbortRetryIgnore) return kAnswerIgnore;
      if ((type & 0xF) == kBoxYesNo) return kAnswerYes;
      return kAnswerOk;
    };
  }

  Seen RunTree(const Placing& placing, int mode, bool failing, int jobs) {
    TempDir dir, out, log_dir;
    WriteSite(dir, failing);
    // Redirected, the working names are taken in the redirection tree.
    if (failing && placing.redirecting) std::filesystem::create_directories(out.Join("broken/~tempfil.$$$"));
    Configure(placing, mode, out, log_dir);
    AnswerBoxes();
    Start(dir, jobs);
    return Finish(dir, out, log_dir);
  }

  std::vector<size_t> pages_at_boxes;
  KeepCurrentDir kept;  // a run ends in its starting directory, which goes with the test
};

void ExpectSameRun(const Seen& one, const Seen& many) {
  EXPECT_EQ(one.finish_reason, many.finish_reason);
  EXPECT_EQ(one.web, many.web);
  EXPECT_EQ(one.out, many.out);
  EXPECT_EQ(one.log, many.log);
  EXPECT_EQ(one.calls, many.calls);
  EXPECT_EQ(one.pages_at_boxes, many.pages_at_boxes) << "a question came before the pages ahead of it were told";
  EXPECT_EQ(one.urls, many.urls);
  EXPECT_EQ(one.processed, many.processed);
  EXPECT_EQ(one.steps, many.steps);
}

// The page (by its name below ROOT or OUT) as one thread's run made it, or as it was written.
bool UntouchedOrAsConverted(const std::map<std::string, std::string>& now,
                            const std::map<std::string, std::string>& converted,
                            const std::map<std::string, std::string>& original, const std::string& name) {
  auto text = now.find(name);
  auto done = converted.find(name);
  auto before = original.find(name);
  const bool absent = text == now.end();
  if (done != converted.end() && !absent && text->second == done->second) return true;
  if (before == original.end()) return absent;
  return !absent && text->second == before->second;
}

}  // namespace

TEST_F(ParallelRun, SameTreesLogNotesAndQuestionsAsOneThread) {
  struct Mode {
    const char* what;
    int mode;
  };
  const Mode modes[] = {{"skip", kErrorsSkip}, {"ask", kErrorsAsk}};
  for (const Placing& placing : kPlacings) {
    for (const Mode& mode : modes) {
      for (bool failing : {false, true}) {
        SCOPED_TRACE(std::string(placing.what) + ", " + mode.what + (failing ? ", a failing folder" : ""));
        const Seen one = RunTree(placing, mode.mode, failing, 1);
        const Seen many = RunTree(placing, mode.mode, failing, kThreads);
        ExpectSameRun(one, many);
        EXPECT_GT(one.urls, 0) << "the run converted something";
        EXPECT_EQ(failing ? kFinishFilesSkipped : kFinishAllProcessed, one.finish_reason);
      }
    }
  }
}

TEST_F(ParallelRun, EveryCoreByDefaultOfTheCountGivesTheSameRun) {
  const Placing placing = kPlacings[0];
  const Seen one = RunTree(placing, kErrorsAsk, true, 1);
  const Seen all = RunTree(placing, kErrorsAsk, true, 0);
  ExpectSameRun(one, all);
}

TEST_F(ParallelRun, StopAnsweredNoOrYesInEachErrorHandlingMode) {
  struct Case {
    const char* what;
    int mode;
    int answer;
  } cases[] = {
      {"ask, No", kErrorsAsk, kAnswerNo},   {"ask, Yes", kErrorsAsk, kAnswerYes},
      {"skip, No", kErrorsSkip, kAnswerNo}, {"skip, Yes", kErrorsSkip, kAnswerYes},
      {"stop, No", kErrorsStop, kAnswerNo}, {"stop, Yes", kErrorsStop, kAnswerYes},
  };
  const Placing placing = kPlacings[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What one thread makes of the whole tree, and the tree as written.
    const Seen whole = RunTree(placing, kErrorsSkip, false, 1);
    TempDir original_dir;
    WriteSite(original_dir, false);
    const auto original = original_dir.Tree();

    TempDir dir, out, log_dir;
    WriteSite(dir, false);
    Configure(placing, c.mode, out, log_dir);
    int stop_questions = 0;
    const int answer = c.answer;
    scripted_host.on_box = [&stop_questions, answer](const std::string&, const std::string& caption, unsigned) {
      if (caption == "Processing paused, stop it?") {
        ++stop_questions;
        return answer;
      }
      return kAnswerOk;
    };
    // The stop is asked for on the walk's thread as the fifth page is told, so that it comes in
    // the middle of the run, with pages in flight on every thread.
    const std::string fifth = "Processing files... (file 5 of ";
    scripted_host.on_message = [fifth](unsigned message, uintptr_t wparam, intptr_t) {
      if (message == WM_JOB_STATUS && wparam && std::string(reinterpret_cast<const char*>(wparam)).rfind(fifth, 0) == 0)
        stop_state.store(kStopStop);
    };
    Start(dir, kThreads);
    // The messages sent before the pass are handled until the walk's thread has asked for the stop.
    while (stop_state.load() != kStopStop) ASSERT_TRUE(PumpJobMessage(kBound)) << "the run never reached its fifth page";
    OnStopCommand();
    const Seen seen = Finish(dir, out, log_dir);
    EXPECT_EQ(1, stop_questions) << "the stop question comes once";
    if (c.answer == kAnswerNo) {
      EXPECT_EQ(kFinishAllProcessed, seen.finish_reason);
      EXPECT_EQ(whole.web, seen.web);
      continue;
    }
    EXPECT_EQ(c.mode == kErrorsStop ? kFinishStoppedAutomatically : kFinishStoppedByUser, seen.finish_reason);
    // Every page is untouched or completely converted, nothing is left half-way, and the log names
    // the pages that went through: each page it names is converted, and each changed page is named.
    for (const auto& [name, text] : seen.web) {
      EXPECT_EQ(std::string::npos, name.find("~temp")) << name << " left behind";
      EXPECT_TRUE(UntouchedOrAsConverted(seen.web, whole.web, original, name)) << name;
    }
    const std::vector<std::string> logged = LoggedPaths(seen.log);
    for (const auto& [name, text] : original) {
      EXPECT_TRUE(UntouchedOrAsConverted(seen.web, whole.web, original, name)) << name;
      std::string path = "ROOT" + std::string(1, kPlatSeparator) + name;
      std::replace(path.begin() + 4, path.end(), '/', kPlatSeparator);
      const bool is_logged = std::find(logged.begin(), logged.end(), path) != logged.end();
      if (seen.web.at(name) != text) {
        EXPECT_TRUE(is_logged) << name << " changed but not logged";
      }
      if (is_logged) {
        EXPECT_EQ(whole.web.at(name), seen.web.at(name)) << name << " logged but not converted";
      }
    }
    EXPECT_GE(logged.size(), 5u) << "the pages told before the stop went through";
    EXPECT_LT(logged.size(), original.size() - 1) << "the stop left pages untouched";
  }
}

TEST_F(ParallelRun, AStopAskedForAsTheLastPagesAreToldIsAskedAbout) {
  // The walk has handed in every page long before the last ones are told: the stop comes while
  // the pool finishes them, or after the last one, and is asked about all the same.
  const Placing placing = kPlacings[0];
  for (int before_end : {1, 0}) {
    SCOPED_TRACE(before_end);
    TempDir dir, out, log_dir;
    WriteSite(dir, false);
    Configure(placing, kErrorsSkip, out, log_dir);
    int stop_questions = 0;
    scripted_host.on_box = [&stop_questions](const std::string&, const std::string& caption, unsigned) {
      if (caption == "Processing paused, stop it?") ++stop_questions;
      return kAnswerNo;
    };
    scripted_host.on_message = [before_end](unsigned message, uintptr_t wparam, intptr_t) {
      if (message != WM_JOB_STATUS || !wparam) return;
      int told = 0, found = 0;
      if (sscanf(reinterpret_cast<const char*>(wparam), "Processing files... (file %d of %d)", &told, &found) == 2 &&
          told == found - before_end)
        stop_state.store(kStopStop);
    };
    Start(dir, kThreads);
    while (stop_state.load() != kStopStop) ASSERT_TRUE(PumpJobMessage(kBound)) << "the run never reached its end";
    OnStopCommand();
    const Seen seen = Finish(dir, out, log_dir);
    EXPECT_EQ(1, stop_questions) << "the stop question comes once";
    EXPECT_EQ(kFinishAllProcessed, seen.finish_reason);
  }
}

TEST_F(ParallelRun, AQuestionComesOnceThePagesBeforeItAreTold) {
  // Ask mode: each page of the failing folder asks, and at each question the pages named as done
  // are those before it in the walk, as with one thread; the answers come back to the right page.
  const Placing placing = kPlacings[0];
  const Seen one = RunTree(placing, kErrorsAsk, true, 1);
  ASSERT_EQ(5u, one.pages_at_boxes.size() - 1) << "a question for each broken page, then the closing box";
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const Seen many = RunTree(placing, kErrorsAsk, true, kThreads);
    EXPECT_EQ(one.pages_at_boxes, many.pages_at_boxes);
    EXPECT_EQ(one.calls, many.calls);
    EXPECT_EQ(one.web, many.web);
  }
}

TEST_F(ParallelRun, TheLinkReportIsTheSameAsWithOneThread) {
  // The links' text work is done on the pool's threads, their keeping in the walk's order.
  std::string reports[2];
  const int thread_counts[2] = {1, kThreads};
  for (int i = 0; i < 2; ++i) {
    TempDir dir, out, log_dir, report_dir;
    WriteSite(dir, true);
    // Links that lead nowhere, of each kind the text alone tells and of those looked up.
    dir.Write("a/links.htm", "<a href=\"/gone.htm\">\n<a href=\"#nowhere\">\n<a href=\"/a/P1.htm\">\n"
                             "<a href=\"https://www.example.com/a/p1.htm\">\n<a href=\"p2.htm#none\">\n");
    Configure(kPlacings[0], kErrorsSkip, out, log_dir);
    AnswerBoxes();
    Start(dir, thread_counts[i], report_dir.Join("links.csv"));
    Finish(dir, out, log_dir);
    reports[i] = report_dir.Read("links.csv");
  }
  EXPECT_EQ(reports[0], reports[1]);
  for (const char* row : {"a/links.htm,1,../gone.htm,missing", "a/links.htm,2,#nowhere,anchor", "a/links.htm,3,P1.htm,case",
                          "a/links.htm,4,https://www.example.com/a/p1.htm,absolute", "a/links.htm,5,p2.htm#none,anchor"})
    EXPECT_NE(std::string::npos, reports[1].find(row)) << row << "\n" << reports[1];
}

TEST_F(ParallelRun, FittedLinksAreTheSameAsWithOneThread) {
  // The pool's threads share the run's folder listings and canonical links.
  LinkForms forms;
  forms.extended = true;
  forms.index_file = "index.html";
  std::map<std::string, std::string> trees[2];
  const int thread_counts[2] = {1, kThreads};
  for (int i = 0; i < 2; ++i) {
    TempDir dir, out, log_dir;
    WriteSite(dir, false);
    dir.Write("a/style.css@ver=1.css", "p{}");
    dir.Write("z/index.html@p=3.html",
              "<html><head><link rel=\"canonical\" href=\"http://www.example.com/post/\"></head></html>");
    for (const Folder& folder : kFolders)
      dir.Write(std::string(folder.path) + (folder.path[0] ? "/" : "") + "fit.htm",
                "<link rel=stylesheet href='/a/style.css?ver=1'>\n<a href=\"/post/#c\">\n<a href=\"/gone?x=1\">\n");
    Configure(kPlacings[0], kErrorsSkip, out, log_dir);
    AnswerBoxes();
    Start(dir, thread_counts[i], "", &forms);
    Finish(dir, out, log_dir);
    trees[i] = dir.Tree();
  }
  EXPECT_EQ(trees[0], trees[1]);
  EXPECT_EQ(trees[1]["c/d/e/fit.htm"],
            "<link rel=stylesheet href='../../../a/style.css@ver=1.css'>\n<a href=\"../../../z/index.html@p=3.html#c\">\n"
            "<a href=\"../../../gone?x=1\">\n");
}
