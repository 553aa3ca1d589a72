// box_words_test.cpp: the job's boxes and questions as zolvane-cli's one-line messages.
#include "cli/box_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "job/job_messages.h"

namespace {

TEST(BoxWords, EachBoxIsOneLineWithItsPath) {
  BoxPlaces places;
  places.starting_dir = "/m/site/";
  places.filter = "*.htm*";
  places.log_path = "/m/run.log";
  places.report_path = "/m/links.csv";
  places.report_error = EACCES;
  struct Case {
    const char* caption;
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"No files found", "No files matching the filter found.",
       "zolvane-cli: /m/site/: no file matches the filter \"*.htm*\""},
      {"Out of disk space", "Out of disk space while writing to the log file. Please free up the disk space.",
       "zolvane-cli: /m/run.log: the log (--log) cannot be written: No space left on device"},
      {"Link report not written", "Cannot write the link report /m/links.csv: Permission denied.",
       "zolvane-cli: /m/links.csv: the link report (--report) cannot be written: Permission denied; the "
       "conversion itself is not affected"},
      // The failed pages were named each, and the summary counts them.
      {"Processing is finished", "One or more files caused an error during processing.", ""},
      // A box without words of its own: its caption and text on one line.
      {"Cannot restore backups", "Results redirection is on.\nA restore works in place.",
       "zolvane-cli: cannot restore backups: results redirection is on. A restore works in place."},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxLine(c.text, c.caption, places), c.expected) << c.caption;
}

TEST(BoxWords, QuestionsEndOfRunAndPhases) {
  EXPECT_EQ(QuestionLine("An error during processing this file has happened:\n\n/m/a.htm\nError: Access denied "
                         "(file is already in use or write-protected)\n\nSkip this file and continue processing?"),
            "zolvane-cli: skip this file and continue processing?");
  EXPECT_EQ(QuestionLine("The processing is paused. Would you like to stop the processing? "),
            "zolvane-cli: the processing is paused. Would you like to stop the processing?");
  EXPECT_EQ(EndOfRunLine(kWorkerStopped), "zolvane-cli: stopped before the end; the pages not reached are as they were");
  EXPECT_EQ(EndOfRunLine(kWorkerFinished), "");
  EXPECT_EQ(EndOfRunLine(kWorkerFileErrors), "");
  EXPECT_TRUE(IsPhaseStatus("Processing files... (5 files match the filter)"));
  EXPECT_FALSE(IsPhaseStatus("Skipping the file..."));
  EXPECT_FALSE(IsPhaseStatus("Stopped processing (12:15 PM)..."));
}

}  // namespace
