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
