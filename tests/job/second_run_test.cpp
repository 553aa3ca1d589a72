// second_run_test.cpp: a run over a tree it has converted already, with the same settings,
// converts nothing and leaves every page and backup as the first run left them: random trees, in
// both passes, in place and redirected.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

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

// Links whose conversion a second run could take for a URL of the site when made wrong: links to
// a host in a browser's spellings, empty segments, names with ':', queries and fragments alone,
// the root.
const char* const kLinks[] = {
    "/docs/a.htm", "/", "/docs/", "/docs//x.htm", "//www.example.com/docs/x/", "//cdn.other.net/x.js",
    "/\\cdn.other.net/x.js", "/&#47;www.example.com/docs/", "/wiki/Category:Maps",
    "http://www.example.com/wiki/File:Map.png", "https://example.com/wiki/Talk:Maps", "/docs/?x=1", "/docs/#top",
    "http://www.example.com/", "http://www.example.com", "/docs/&#47;&#47;www.example.com/x", "/img/x.gif",
    // Relative links fitted to the names their files were saved under (WriteRandomTree).
    "s.css?v=1", "./s.css?v=1#x", "../s.css?v=1", "gone.css?v=1",
};
const char* const kFolders[] = {"", "docs", "docs/sub", "wiki", "img/a/b"};

std::string RandomTag(std::mt19937& random) {
  const std::string link = kLinks[random() % (sizeof kLinks / sizeof kLinks[0])];
  switch (random() % 4) {
    case 0: return "<a href=\"" + link + "\">x</a>\n";
    case 1: return "<img src='" + link + "' srcset=\"" + link + " 2x\">\n";
    case 2: return "<base href=\"" + link + "\">\n";
    default: return "<p style=\"background:url(" + link + ")\">\n";
  }
}

void WriteRandomTree(const TempDir& dir, std::mt19937& random) {
  const int pages = 3 + static_cast<int>(random() % 8);
  for (int i = 0; i < pages; ++i) {
    const std::string folder = kFolders[random() % (sizeof kFolders / sizeof kFolders[0])];
    std::string text = "<html>\n";
    for (int tags = 1 + static_cast<int>(random() % 12); tags > 0; --tags) text += RandomTag(random);
    dir.Write((folder.empty() ? "" : folder + "/") + "p" + std::to_string(i) + ".htm", text);
  }
  for (const char* folder : kFolders) dir.Write(std::string(folder) + (folder[0] ? "/" : "") + "s.css@v=1.css", "b{}");
}

class SecondRun : public testing::Test {
 protected:
  void SetUp() override {
    OpenJobWindow();
    ResetSettings();
  }
  void TearDown() override { ReleaseRun(kBound); }

  // A run over dir as the window's Start makes it; the URLs it converted.
  int64_t Run(const TempDir& dir, bool extended) {
    OpenJobWindow();
    RunRequest request = TreeRunRequest(dir.path + kPlatSeparator);
    request.link_forms.extended = extended;
    request.link_forms.aliases = {"example.com"};
    job_start_time = PlatNow();
    job_running = 1;
    EXPECT_EQ(0, StartJob(request));
    EXPECT_TRUE(PumpUntilFinished(kBound)) << "the run did not end";
    EXPECT_EQ(kPlatWaitSignalled, PlatWaitThread(worker_thread, kBound));
    return job_window_results.counts.urls_converted;
  }

  KeepCurrentDir kept;
};

TEST_F(SecondRun, RandomTreesConvertNothingTheSecondTime) {
  std::mt19937 random(31u);
  for (int round = 0; round < 16; ++round) {
    const bool extended = round % 2 == 1;
    const bool redirected = round % 4 >= 2;
    SCOPED_TRACE(std::string(extended ? "extended" : "double-quoted") + (redirected ? ", redirected" : ", in place") +
                 ", round " + std::to_string(round));
    TempDir site, out;
    WriteRandomTree(site, random);
    settings_store.make_baks = 1;
    settings_store.results_redirection = redirected ? 1 : 0;
    HistoryList history;
    history.entries.push_back(out.path);
    ReplaceRedirectionHistory(std::move(history));
    // Redirected, the second run converts the first run's results where they now are.
    EXPECT_GT(Run(site, extended), 0);
    const TempDir& converted = redirected ? out : site;
    const std::map<std::string, std::string> after_first = converted.Tree();
    if (redirected) {
      TempDir again;
      HistoryList into_again;
      into_again.entries.push_back(again.path);
      ReplaceRedirectionHistory(std::move(into_again));
      EXPECT_EQ(0, Run(out, extended));
      EXPECT_EQ(after_first, out.Tree());
      // Pages that convert nothing are written unchanged, with no backup of their own.
      for (const auto& file : again.Tree()) {
        if (file.first.size() > 4 && file.first.compare(file.first.size() - 4, 4, ".bak") == 0) continue;
        EXPECT_EQ(after_first.at(file.first), file.second) << file.first;
      }
    } else {
      EXPECT_EQ(0, Run(site, extended));
      EXPECT_EQ(after_first, site.Tree()) << "pages and backups as the first run left them";
    }
    if (HasFailure()) return;
  }
}

}  // namespace
