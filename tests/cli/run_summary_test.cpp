// run_summary_test.cpp: the summary after a run and the count of the backups it wrote.
#include "cli/run_summary.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// Line number index of a summary, without its line end.
std::string SummaryLine(const std::string& text, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(RunSummary, FiguresPagesBackupsAndWhere) {
  RunFigures figures;
  figures.files_found = 4;
  figures.files_processed = 4;
  figures.bytes_processed = 615;
  figures.urls_converted = 10;
  RunTally tally;
  tally.pages_converted = 3;
  tally.pages_unchanged = 1;
  tally.pages_failed = 2;
  tally.backups = 3;
  ResultsPlace in_place;
  in_place.web_root_dir = Sep("/m/site/");
  EXPECT_EQ(SummaryText(figures, tally, in_place),
            "Files found: 4, files processed: 4, bytes processed: 615, URLs converted: 10\n"
            "Pages converted: 3, unchanged: 1, failed: 2; backups written: 3\n"
            "Results: in place in " + Sep("/m/site/") + "\n");
  tally.folders_failed = 1;
  ResultsPlace redirected = in_place;
  redirected.redirect_full = Sep("/m/out");
  EXPECT_EQ(SummaryText(figures, tally, redirected),
            "Files found: 4, files processed: 4, bytes processed: 615, URLs converted: 10\n"
            "Pages converted: 3, unchanged: 1, failed: 2, directories not read: 1; backups written: 3\n"
            "Results: in " + Sep("/m/out") + "\n");

  // Backups that took the place of an earlier run's are said, in the preview's words too.
  figures.backups_replaced = 2;
  EXPECT_EQ(SummaryLine(SummaryText(figures, tally, in_place), 1),
            "Pages converted: 3, unchanged: 1, failed: 2, directories not read: 1; backups written: 3, of which 2 "
            "replaced a backup of an earlier run");
  in_place.dry_run = true;
  EXPECT_EQ(SummaryLine(SummaryText(figures, tally, in_place), 1),
            "Pages converted: 3, unchanged: 1, failed: 2, directories not read: 1; backups to write: 3, of which 2 "
            "would replace a backup of an earlier run");
}

TEST(RunSummary, BackupWrittenInPlaceAndInTheTree) {
  TempDir temp;
  temp.Write("out/docs/a.html.bak", "old copy");
  temp.Write("out/b.html", "copy without backup");
  ResultsPlace place;
  place.make_baks = true;
  place.web_root_dir = temp.Join("site") + kPlatSeparator;
  const std::string page_a = temp.Join("site") + kPlatSeparator + Sep("docs/a.html");
  const std::string page_b = temp.Join("site") + kPlatSeparator + "b.html";
  // In place: every page whose text changed has its backup, one that did not change has none.
  EXPECT_TRUE(BackupWritten(place, page_b, 2, false));
  EXPECT_FALSE(BackupWritten(place, page_b, 0, false));
  // Redirected: where the page's placement kept the tree's previous copy, converted or not; what
  // lies in the tree is not looked at.
  place.redirect_full = temp.Join("out");
  EXPECT_TRUE(BackupWritten(place, page_b, 0, true));
  EXPECT_FALSE(BackupWritten(place, page_a, 3, false));
  // A preview: where the tree holds a copy now, which the real run would keep; a page outside the
  // web root is none of the tree's.
  place.dry_run = true;
  EXPECT_TRUE(BackupWritten(place, page_b, 0, false));
  EXPECT_FALSE(BackupWritten(place, page_a, 1, false));
  EXPECT_FALSE(BackupWritten(place, temp.Join("elsewhere") + kPlatSeparator + Sep("docs/a.html"), 1, false));
  place.dry_run = false;
  // Without backups, never.
  place.make_baks = false;
  EXPECT_FALSE(BackupWritten(place, page_a, 1, true));
  place.redirect_full.clear();
  EXPECT_FALSE(BackupWritten(place, page_b, 1, false));
}

}  // namespace
