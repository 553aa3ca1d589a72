// page_lines_test.cpp: the per-page lines: one form, "zolvane-cli: PATH: what happened".
#include "cli/page_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(PageLines, EachOutcomeInTheOneForm) {
  const struct {
    std::string line;
    const char* expected;
  } cases[] = {
      {PageDoneLine("/s/a.html", 1), "zolvane-cli: /s/a.html: converted 1 URL"},
      {PageDoneLine("/s/a.html", 12), "zolvane-cli: /s/a.html: converted 12 URLs"},
      {PageDoneLine("/s/b.htm", 0), "zolvane-cli: /s/b.htm: unchanged (no URL to convert)"},
      {PageFailedLine("/s/locked", "Permission denied"), "zolvane-cli: /s/locked: failed: Permission denied"},
      {PageSkippedLine("/s/fifo.html", "not a regular file"), "zolvane-cli: /s/fifo.html: skipped: not a regular file"},
      // A path with ": " in it stays whole; the outcome is what follows the last path.
      {PageDoneLine("C:\\site\\x: y.htm", 2), "zolvane-cli: C:\\site\\x: y.htm: converted 2 URLs"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
