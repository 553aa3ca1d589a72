// host_spelling_test.cpp: the note on a Base URL host in capitals that no link writes as given.
#include "cli/host_spelling.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/run_summary.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(HostSpelling, LinksThatWriteTheHost) {
  struct Case {
    const char* text;
    bool exact;
    const char* other;
  };
  const Case cases[] = {
      {"<a href=\"http://www.example.com/a.html\">", false, "www.example.com"},
      {"<a href=\"http://WWW.Example.com/a.html\">", true, ""},
      {"<a href=\"//www.example.com\">", false, "www.example.com"},
      // Another host that only begins like it, and the host without "//" before it.
      {"<a href=\"http://www.example.company/\"> www.example.com", false, ""},
      {"<a href=\"http://www.example.com.au/\">", false, ""},
      {"http://www.EXAMPLE.com/ then http://WWW.Example.com/", true, "www.EXAMPLE.com"},
      {"ends with //www.example.com", false, "www.example.com"},
  };
  for (const Case& c : cases) {
    HostSpellings seen;
    const std::string text = c.text;
    FindHostSpellings(text.data(), text.size(), "WWW.Example.com", &seen);
    EXPECT_EQ(seen.exact, c.exact) << c.text;
    if (!c.exact) {
      EXPECT_EQ(seen.other, c.other) << c.text;
    }
  }
  EXPECT_EQ(HostOfBaseUrl("WWW.Example.com/docs"), "WWW.Example.com");
}

TEST(HostSpelling, PagesOfTheRunAndTheSummary) {
  TempDir temp;
  temp.Write("site/index.html", "<a href=\"http://www.example.com/docs/a.html\">a</a>");
  temp.Write("site/docs/a.html", "<img src=\"/logo.gif\">");
  // Not a page of the filter: its spelling does not count.
  temp.Write("site/notes.txt", "http://WWW.Example.COM/docs");
  const std::string root = temp.Join("site");
  EXPECT_EQ(OtherHostSpelling(root, "*.htm*", true, "WWW.Example.COM/docs"), "www.example.com");
  EXPECT_EQ(OtherHostSpelling(root, "*.htm*", true, "www.example.com/docs"), "");
  EXPECT_EQ(OtherHostSpelling(root, "*", true, "WWW.Example.COM/docs"), "");
  // The page with the link lies in a subdirectory, which the run leaves out.
  temp.Write("other/sub/index.html", "<a href=\"http://www.example.com/\">");
  EXPECT_EQ(OtherHostSpelling(temp.Join("other"), "*.html", false, "WWW.Example.COM"), "");
  EXPECT_EQ(OtherHostSpelling(temp.Join("other"), "*.html", true, "WWW.Example.COM"), "www.example.com");

  RunFigures figures{2, 2, 70, 1};
  figures.other_host_spelling = "www.example.com";
  ResultsPlace place;
  place.web_root_dir = root;
  const std::string summary = SummaryText(figures, RunTally(), place);
  EXPECT_NE(summary.find("links write the host as www.example.com\n"), std::string::npos) << summary;
}

}  // namespace
