// run_preview_test.cpp: whole runs that write nothing, beside the real runs they stand for, and
// the diff they hand out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "job/activity_log.h"
#include "job/directory_scan.h"
#include "job/host.h"
#include "job/job_control.h"
#include "job/job_run.h"
#include "job/job_state.h"
#include "job/run_preview.h"
#include "job/run_request.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "tests/job/job_test_tree.h"
#include "tests/support/job_window.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
constexpr long kBound = 10000;  // only keeps a broken run from hanging

// Everything below a directory: each entry's kind, bytes and modification time.
struct Entry {
  bool directory;
  std::string bytes;
  fs::file_time_type time;
  bool operator==(const Entry& other) const {
    return directory == other.directory && bytes == other.bytes && time == other.time;
  }
};
std::map<std::string, Entry> Snapshot(const std::string& root) {
  std::map<std::string, Entry> entries;
  std::error_code error;
  if (!fs::exists(root, error)) return entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    Entry entry{item.is_directory(), "", fs::last_write_time(item.path())};
    if (!entry.directory) {
      FILE* file = fopen(item.path().string().c_str(), "rb");
      if (file) {
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) entry.bytes.append(chunk, got);
        fclose(file);
      }
    }
    entries[fs::relative(item.path(), root).generic_string()] = entry;
  }
  return entries;
}

// What the run ended with and counted, to set a preview beside its real run.
struct Outcome {
  int result;
  int reason;
  int32_t files_found;
  int32_t files_processed;
  int64_t bytes_processed;
  int64_t urls_converted;
  std::vector<std::string> boxes;
  bool operator==(const Outcome& o) const {
    return result == o.result && reason == o.reason && files_found == o.files_found &&
           files_processed == o.files_processed && bytes_processed == o.bytes_processed &&
           urls_converted == o.urls_converted && boxes == o.boxes;
  }
};
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "result " << o.result << ", reason " << o.reason << ", found " << o.files_found << ", processed "
      << o.files_processed << ", bytes " << o.bytes_processed << ", urls " << o.urls_converted << ", boxes";
  for (const auto& box : o.boxes) out << " [" << box << "]";
  return out;
}

void CollectDiff(const char* text, size_t length, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::string(text, length));
}

class PreviewTest : public testing::Test {
 protected:
  void SetUp() override {
    OpenJobWindow();
    ResetSettings();
    job_waits = JobWaits{};
    log_path = log_dir.Join("zolvane.log");
  }
  void TearDown() override {
    CloseJobWindow();
    PlatWaitThread(worker_thread, kBound);
    if (LogIsOpen()) LogStop(0, 0, 0, 0);
    ReplaceRedirectionHistory(HistoryList{});
  }
  // A run over the tree as the window's Start makes it, handled to its end.
  Outcome Run(const TempDir& tree, bool dry_run, std::vector<std::string>* diffs = nullptr, bool extended = false) {
    OpenJobWindow();
    const std::string root = tree.path + kPlatSeparator;
    RunRequest request = TreeRunRequest(root);
    request.dry_run = dry_run;
    request.link_forms.extended = extended;
    if (diffs) {
      request.diff_sink = CollectDiff;
      request.diff_context = diffs;
    }
    job_start_time = PlatNow();
    job_running = 1;
    EXPECT_EQ(0, StartJob(request));
    EXPECT_TRUE(PumpUntilFinished(kBound)) << "the run did not end";
    EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, kBound));
    const JobStatistics& counts = job_window_results.counts;
    Outcome outcome{-1, job_window_finish_reason, counts.files_found, counts.files_processed, counts.bytes_processed,
                    counts.urls_converted, {}};
    EXPECT_TRUE(PlatThreadExitCode(worker_thread, &outcome.result));
    for (const auto& box : HostCallsOf("box")) outcome.boxes.push_back(box.caption);
    return outcome;
  }
  void UseRedirection(const std::string& where) {
    settings_store.results_redirection = 1;
    HistoryList history;
    history.entries.push_back(where);
    ReplaceRedirectionHistory(std::move(history));
  }
  KeepCurrentDir kept;  // a run ends in its starting directory, which goes with the test
  TempDir dir;
  TempDir log_dir;
};

const char kLinked[] = "<p>\n<a href=\"http://www.example.com/x.htm\">\n</p>\n";

// A small site: converted pages at two levels, one without links of the site, an older backup.
void WriteSite(const TempDir& dir) {
  dir.Write("index.htm", kLinked);
  dir.Write("sub/page.htm", "<a href=\"/sub/b.htm\">\n<img src=\"/i.gif\">\n");
  dir.Write("sub/plain.htm", "<a href=\"b.htm\">\n");
  dir.Write("sub/page.htm.bak", "older\n");
}
}  // namespace

// Every file below root gets a time an hour back, so that a rewrite shows even where the file
// system's clock is coarse (directories keep theirs: Windows does not let them be set this way).
void AgeEverything(const std::string& root) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file()) fs::last_write_time(item.path(), old);
}

TEST_F(PreviewTest, WritesNothingAndCountsWhatTheRealRunThenDoes) {
  struct Case {
    const char* name;
    int make_baks;
    bool redirected;
    bool extended;  // the extended pass converts into memory by a way of its own
    // The redirection directory below the scratch one: "" for one there already, else one that the
    // real run makes for the first page below the web root (the web root's pages, when walked
    // first, fail for want of it in both runs).
    const char* tree;
  } cases[] = {
      {"in place with backups", 1, false, false, ""},
      {"in place without backups", 0, false, false, ""},
      {"redirected with backups", 1, true, false, ""},
      {"extended forms, in place with backups", 1, false, true, ""},
      {"redirected into a directory not there yet", 0, true, false, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir site;
    TempDir out;
    WriteSite(site);
    // A previous result in the tree, which the real run backs up; its "sub" is not there yet.
    out.Write("index.htm", "previous\n");
    settings_store.make_baks = c.make_baks;
    settings_store.logging = 1;
    settings_store.corrupt_files_action = 1;
    settings_store.results_redirection = 0;
    const std::string tree = *c.tree ? out.Join(c.tree) : out.path;
    if (c.redirected) UseRedirection(tree);
    AgeEverything(site.path);
    AgeEverything(out.path);
    const auto site_before = Snapshot(site.path);
    const auto out_before = Snapshot(out.path);
    const auto logs_before = Snapshot(log_dir.path);

    const Outcome preview = Run(site, true, nullptr, c.extended);
    EXPECT_EQ(site_before, Snapshot(site.path)) << "the site is left byte for byte and time for time";
    EXPECT_EQ(out_before, Snapshot(out.path)) << "nothing is made in the redirection tree";
    EXPECT_EQ(logs_before, Snapshot(log_dir.path)) << "the log is not even opened";
    EXPECT_FALSE(LogIsOpen());

    const Outcome real = Run(site, false, nullptr, c.extended);
    EXPECT_EQ(real, preview);
    EXPECT_TRUE(fs::exists(log_path));
    fs::remove(log_path);
    if (*c.tree) {
      EXPECT_EQ("<a href=\"b.htm\">\n<img src=\"../i.gif\">\n", out.Read(std::string(c.tree) + "/sub/page.htm"));
      continue;
    }
    EXPECT_EQ(kWorkerFinished, real.result);
    EXPECT_EQ(3, real.urls_converted);
    // The real run did write: the comparison above is with a run that changed the tree.
    if (c.redirected) {
      EXPECT_EQ("<a href=\"b.htm\">\n<img src=\"../i.gif\">\n", out.Read("sub/page.htm"));
      EXPECT_EQ("previous\n", out.Read("index.htm.bak"));
    } else {
      EXPECT_EQ("<a href=\"b.htm\">\n<img src=\"../i.gif\">\n", site.Read("sub/page.htm"));
      EXPECT_EQ(c.make_baks != 0, site.Exists("index.htm.bak"));
    }
  }
}

// A page the conversion refuses whoever runs it: held open without sharing, or beside a directory
// in the working file's place, which no file can be created over.
struct UnreadablePage {
  UnreadablePage(const TempDir& dir, const std::string& name) {
    dir.Write(name, kLinked);
#ifdef _WIN32
    handle = CreateFileA(dir.Join(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
#else
    fs::create_directories(dir.Join("bad/~tempfil.$$$"));
#endif
  }
  ~UnreadablePage() {
#ifdef _WIN32
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
#endif
  }
#ifdef _WIN32
  HANDLE handle;
#endif
};

TEST_F(PreviewTest, FailingPageEndsThePreviewAsTheRealRunEnds) {
  dir.Write("index.htm", kLinked);
  AgeEverything(dir.path);
  UnreadablePage bad(dir, "bad/page.htm");
  settings_store.corrupt_files_action = 1;  // skip the file
  settings_store.make_baks = 1;
  const auto before = Snapshot(dir.path);
  const Outcome preview = Run(dir, true);
  EXPECT_EQ(before, Snapshot(dir.path));
  EXPECT_EQ(kWorkerFileErrors, preview.result);
  EXPECT_EQ(std::vector<std::string>{"Processing is finished"}, preview.boxes);
  EXPECT_EQ(1, preview.urls_converted) << "the page that could be converted still counts";
  int file_errors = 0;
  for (const auto& call : HostCallsOf("post")) file_errors += call.message == WM_JOB_FILE_ERROR;
  EXPECT_EQ(1, file_errors) << "the page is put to the window as in the real run";

  EXPECT_EQ(preview, Run(dir, false));
  EXPECT_EQ("<p>\n<a href=\"x.htm\">\n</p>\n", dir.Read("index.htm"));
}

// What a real run cannot write and a preview can see without writing: each is the same file error
// in both, with the same page named, and the preview leaves everything as it was.
TEST_F(PreviewTest, WhatTheRealRunCannotWriteIsThePreviewsFileErrorToo) {
  struct Case {
    const char* name;
    bool redirected;
    const char* page;                   // below the web root, with the site's links
    std::vector<const char*> folders;   // made below the tree (redirected) or the site
    std::vector<const char*> files;     // written there
  } cases[] = {
      {"a folder in the page's .bak place", false, "index.htm", {"index.htm.bak"}, {}},
      {"a folder in the copy's place", true, "index.htm", {"index.htm"}, {}},
      {"a file in a folder's place of the tree", true, "sub/page.htm", {}, {"sub"}},
      {"a file in a folder's place, deeper", true, "sub/deeper/page.htm", {}, {"sub"}},
      {"a folder in the previous result's .bak place", true, "index.htm", {"index.htm.bak"}, {"index.htm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir site;
    TempDir out;
    site.Write(c.page, kLinked);
    const TempDir& blocked = c.redirected ? out : site;
    for (const char* folder : c.folders) fs::create_directories(blocked.Join(folder));
    for (const char* file : c.files) blocked.Write(file, "previous\n");
    settings_store.make_baks = 1;
    settings_store.corrupt_files_action = 1;  // skip the file
    settings_store.results_redirection = 0;
    if (c.redirected) UseRedirection(out.path);
    AgeEverything(site.path);
    const auto site_before = Snapshot(site.path);
    const auto out_before = Snapshot(out.path);

    auto file_errors = [] {
      std::vector<std::pair<std::string, intptr_t>> errors;
      for (const auto& call : HostCallsOf("post"))
        if (call.message == WM_JOB_FILE_ERROR) errors.push_back({call.text, call.lparam});
      return errors;
    };
    const Outcome preview = Run(site, true);
    const auto preview_errors = file_errors();
    EXPECT_EQ(site_before, Snapshot(site.path));
    EXPECT_EQ(out_before, Snapshot(out.path));
    const Outcome real = Run(site, false);
    EXPECT_EQ(kWorkerFileErrors, real.result);
    EXPECT_EQ(real, preview);
    ASSERT_EQ(1u, preview_errors.size());
    EXPECT_EQ(file_errors(), preview_errors);
    EXPECT_EQ(kLinked, site.Read(c.page)) << "the real run left the page as it was";
  }
}

TEST_F(PreviewTest, DiffOfASmallTree) {
  WriteSite(dir);
  dir.Write("sub/last.htm", "<a href=\"http://www.example.com/sub/b.htm\">");
  AgeEverything(dir.path);
  const auto before = Snapshot(dir.path);
  const std::vector<std::string> expected = {
      "--- a/index.htm\n+++ b/index.htm\n@@ -1,3 +1,3 @@\n <p>\n-<a href=\"http://www.example.com/x.htm\">\n"
      "+<a href=\"x.htm\">\n </p>\n",
      "--- a/sub/last.htm\n+++ b/sub/last.htm\n@@ -1 +1 @@\n-<a href=\"http://www.example.com/sub/b.htm\">\n"
      "\\ No newline at end of file\n+<a href=\"b.htm\">\n\\ No newline at end of file\n",
      "--- a/sub/page.htm\n+++ b/sub/page.htm\n@@ -1,2 +1,2 @@\n-<a href=\"/sub/b.htm\">\n-<img src=\"/i.gif\">\n"
      "+<a href=\"b.htm\">\n+<img src=\"../i.gif\">\n",
  };
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended forms" : "double-quoted pass");
    std::vector<std::string> diffs;
    const Outcome preview = Run(dir, false, &diffs, extended);  // a diff sink alone makes the run a preview
    EXPECT_EQ(before, Snapshot(dir.path));
    EXPECT_EQ(kWorkerFinished, preview.result);
    EXPECT_EQ(4, preview.urls_converted);
    std::sort(diffs.begin(), diffs.end());
    EXPECT_EQ(expected, diffs) << "the unchanged page and the backup have no diff";
  }
}
