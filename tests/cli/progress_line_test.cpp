// progress_line_test.cpp: the live line's bar, counts, time and cut.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, BarCountsTimeAndStatus) {
  struct Case {
    long long done, found, elapsed;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, 5, "0:00:05  Scanning directories..."},
      {0, 10, 0, "[--------------------] 0/10 0:00:00  Scanning directories..."},
      {5, 10, 61, "[##########----------] 5/10 0:01:01  Scanning directories..."},
      {10, 10, 3725, "[####################] 10/10 1:02:05  Scanning directories..."},
      {12, 10, 0, "[####################] 10/10 0:00:00  Scanning directories..."},
      // More files than a 16-bit range holds, and a product that passes 32 bits.
      {70000, 140000, 0, "[##########----------] 70000/140000 0:00:00  Scanning directories..."},
      {2147483000, 2147483647, 0, "[###################-] 2147483000/2147483647 0:00:00  Scanning directories..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatProgressLine(c.done, c.found, c.elapsed, "Scanning directories...", 200), c.expected);
}

TEST(ProgressLine, NeverWiderThanTheTerminalLessOne) {
  std::string line = FormatProgressLine(1, 2, 0, std::string(300, 's'), 40);
  EXPECT_EQ(line.size(), 39u);
  EXPECT_EQ(line.substr(0, 22), "[##########----------]");
}

}  // namespace

namespace {

// At 80 columns the line keeps to 79, and a figure is never left half there: a cut that would
// fall inside one takes the whole word away.
TEST(ProgressLine, EightyColumnsNeverCutAFigure) {
  const struct {
    long long done, found;
    std::string status;
    const char* expected;
  } cases[] = {
      // The cut falls inside "1234/5678" of the status: the word goes.
      {1, 2, "Processing files... (file 12 of 40)... 1234/5678",
       "[##########----------] 1/2 0:00:00  Processing files... (file 12 of 40)..."},
      // Inside a word without figures the cut stays where it falls.
      {1, 2, "Processing files... (file 12 of 40)... somethinglonger",
       "[##########----------] 1/2 0:00:00  Processing files... (file 12 of 40)... some"},
      // A cut just after a figure leaves it whole.
      {1, 2, std::string(33, 'x') + " 123456789 tail",
       "[##########----------] 1/2 0:00:00  xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 123456789"},
      // Counts of ten digits each still fit beside the bar and the time.
      {1234567890, 9876543210, std::string(60, 's'),
       "[##------------------] 1234567890/9876543210 0:00:00  sssssssssssssssssssssssss"},
  };
  for (const auto& c : cases) {
    std::string line = FormatProgressLine(c.done, c.found, 0, c.status, 80);
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line, c.expected);
  }
}

TEST(ProgressLine, NarrowTerminalDropsTheBarBeforeAFigure) {
  EXPECT_EQ(FormatProgressLine(70000, 140000, 61, "Processing", 30), "70000/140000 0:01:01  Process");
  EXPECT_EQ(FormatProgressLine(70000, 140000, 61, "", 13), "70000/140000");
  // Not even the count fits: nothing rather than half of it.
  EXPECT_EQ(FormatProgressLine(70000, 140000, 61, "", 8), "");
}

}  // namespace
