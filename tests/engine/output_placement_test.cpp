// output_placement_test.cpp: what ConvertFile leaves on disk for each placement, every question
// of a failed step answered with Abort, Retry and Ignore, and the pages it refuses.
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/output_placement.h"
#include "job/job_state.h"
#include "tests/engine/placement_fixture.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

// --- sequences of file operations -------------------------------------------------------------

struct SequenceCase {
  const char* what;
  bool redirecting;
  bool make_baks;
  const char* page_dirs;   // below the web root
  const char* page;        // the page's text
  Tree before;             // further files, relative to the temporary directory
  Tree after;              // the whole tree afterwards; "=page" stands for the page's text
  int64_t urls;
};

class PlacementSequence : public Placement, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(PlacementSequence, LeavesTheTreeAsTheSettingsSay) {
  const SequenceCase& c = GetParam();
  PageIn(c.page_dirs);
  Settings(c.redirecting, c.make_baks);
  dir.Write(InPage("p.htm"), c.page);
  for (const auto& [path, text] : c.before) dir.Write(path, text);

  EXPECT_EQ(kConvertDone, Run());

  Tree expected;
  for (const auto& [path, text] : c.after) {
    std::string key = path;
    if (key.rfind("tree:", 0) == 0) key = InTree(key.substr(5));
    expected[key] = text == "=page" ? c.page : text;
  }
  EXPECT_EQ(expected, dir.Tree());
  EXPECT_EQ(c.urls, url_count);
  EXPECT_EQ(static_cast<int64_t>(std::string(c.page).size()), byte_count);
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(0, decision);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementSequence,
    ::testing::Values(
        SequenceCase{"ReplaceNoBackup", false, false, "", kPage, {},
                     {{"web/p.htm", Converted(0)}}, 1},
        SequenceCase{"ReplaceBackupTakesOverOlderBackup", false, true, "docs", kPage,
                     {{"web/docs/p.htm.bak", "older"}},
                     {{"web/docs/p.htm", Converted(1)}, {"web/docs/p.htm.bak", "=page"}}, 1},
        SequenceCase{"ReplaceNothingConverted", false, true, "", kPlainPage, {},
                     {{"web/p.htm", "=page"}}, 0},
        SequenceCase{"RedirectNoBackupMakesDirectories", true, false, "Docs/Sub", kPage, {},
                     {{"web/Docs/Sub/p.htm", "=page"}, {"tree:p.htm", Converted(2)}}, 1},
        SequenceCase{"RedirectBackupWithoutPreviousResult", true, true, "Docs", kPage, {},
                     {{"web/Docs/p.htm", "=page"}, {"tree:p.htm", Converted(1)}}, 1},
        SequenceCase{"RedirectBackupKeepsPreviousResult", true, true, "docs", kPage,
                     {{"out/docs/p.htm", "previous"}, {"out/docs/p.htm.bak", "older"}},
                     {{"web/docs/p.htm", "=page"}, {"out/docs/p.htm", Converted(1)},
                      {"out/docs/p.htm.bak", "previous"}}, 1},
        SequenceCase{"RedirectWebRootPageGoesStraightIn", true, false, "", kPage, {},
                     {{"web/p.htm", "=page"}, {"out/p.htm", Converted(0)}}, 1},
        SequenceCase{"RedirectCopiesPageWithoutUrls", true, true, "docs", kPlainPage,
                     {{"out/docs/p.htm", "previous"}},
                     {{"web/docs/p.htm", "=page"}, {"out/docs/p.htm", "=page"},
                      {"out/docs/p.htm.bak", "previous"}}, 0}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.what); });

TEST_F(Placement, RedirectionDirectoryWithTrailingSeparatorGivesTheSamePaths) {
  for (const char* trailing : {"/", "\\"}) {
    fs::remove_all(dir.Join("out"));
    PageIn("docs");
    Settings(true, false, std::string("out") + trailing);
#ifndef _WIN32
    if (std::string(trailing) == "\\") continue;  // a backslash is a name's character here
#endif
    dir.Write(InPage("p.htm"), kPage);
    EXPECT_EQ(kConvertDone, Run());
    EXPECT_EQ(Converted(1), dir.Read("out/docs/p.htm")) << trailing;
  }
}

TEST_F(Placement, RedirectionFollowsTheSettingsOfEachPage) {
  Settings(true, false);
  dir.Write(InPage("p.htm"), kPage);
  ASSERT_EQ(kConvertDone, Run());
  EXPECT_EQ(Converted(0), dir.Read("out/p.htm"));

  Settings(true, false, "other");
  ASSERT_EQ(kConvertDone, Run());
  EXPECT_EQ(Converted(0), dir.Read("other/p.htm"));

  Settings(false, false);
  ASSERT_EQ(kConvertDone, Run());
  EXPECT_EQ(Converted(0), dir.Read("web/p.htm"));
}

// --- file errors ------------------------------------------------------------------------------

TEST_F(Placement, MissingPageIsReportedAndNothingIsWritten) {
  file_reply = 1;
  EXPECT_EQ(kConvertFailed, Run("gone.htm"));
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(FullPathOf("web/gone.htm"), reports[0].path);
  EXPECT_EQ(ENOENT, reports[0].error);
  EXPECT_EQ(1, decision) << "the stop answer reaches the walk";
  EXPECT_TRUE(dir.Tree().empty());
}

struct OpenFailureCase {
  const char* what;
  bool redirecting;
  const char* blocker;  // a directory where the output must be written
};

class PlacementOpenFailure : public Placement, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(PlacementOpenFailure, OutputThatCannotBeOpenedLeavesThePage) {
  const OpenFailureCase& c = GetParam();
  PageIn("docs");
  Settings(c.redirecting, true);
  dir.Write(InPage("p.htm"), kPage);
  fs::create_directories(dir.Join(c.blocker));

  EXPECT_EQ(kConvertFailed, Run());
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(FullPathOf("web/docs/p.htm"), reports[0].path);
  EXPECT_NE(0, reports[0].error);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ((Tree{{"web/docs/p.htm", kPage}}), dir.Tree());
  EXPECT_TRUE(fs::is_directory(dir.Join(c.blocker)));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementOpenFailure,
                         ::testing::Values(OpenFailureCase{"Temporary", false, "web/docs/~tempfil.$$$"},
                                           OpenFailureCase{"TreeCopy", true, "out/docs/p.htm"}),
                         [](const ::testing::TestParamInfo<OpenFailureCase>& info) {
                           return std::string(info.param.what);
                         });

TEST_F(Placement, EmptyRedirectionHistoryRefusesThePage) {
  Settings(true, false, "");
  dir.Write(InPage("p.htm"), kPage);
  EXPECT_EQ(kConvertFailed, Run());
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(ENOENT, reports[0].error);
  EXPECT_EQ((Tree{{"web/p.htm", kPage}}), dir.Tree());
}

// A redirection directory that is the web root itself, spelt another way too: the tree's copy would
// be the page, emptied while it is read. The page is refused and stays whole, backups or not.
TEST_F(Placement, TreeCopyThatIsThePageItselfIsRefused) {
  for (const char* redirection : {"web", "web/./"}) {
    for (bool make_baks : {false, true}) {
      SCOPED_TRACE(std::string(redirection) + (make_baks ? " with backups" : " without backups"));
      reports.clear();
      Settings(true, make_baks, redirection);
      dir.Write(InPage("p.htm"), kPage);
      EXPECT_EQ(kConvertFailed, Run());
      ASSERT_EQ(1u, reports.size());
      EXPECT_EQ(EINVAL, reports[0].error);
      EXPECT_EQ((Tree{{"web/p.htm", kPage}}), dir.Tree());
    }
  }
}

#ifndef _WIN32
// A directory opens for reading here; reading it fails.
TEST_F(Placement, ReadFailureRemovesTheOutput) {
  fs::create_directories(dir.Join("web/p.htm"));
  EXPECT_EQ(kConvertFailed, Run());
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(EISDIR, reports[0].error);
  EXPECT_FALSE(dir.Exists("web/~tempfil.$$$"));
}

// Writes to /dev/full fail with ENOSPC: while the pass runs for a large page, at the final flush
// for a small one. Either way the page is never replaced.
TEST_F(Placement, WriteAndFlushFailuresKeepThePage) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (size_t size : {size_t{100}, size_t{1} << 20}) {
    for (bool redirecting : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (redirecting ? " redirecting" : " replacing"));
      reports.clear();
      fs::remove_all(dir.Join("out"));
      fs::remove(dir.Join("web/~tempfil.$$$"));
      Settings(redirecting, false);
      std::string page = std::string(kPage) + std::string(size, 'x');
      dir.Write("web/p.htm", page);
      fs::create_directories(dir.Join("out"));
      fs::create_symlink("/dev/full", dir.Join(redirecting ? "out/p.htm" : "web/~tempfil.$$$"));

      EXPECT_EQ(kConvertFailed, Run());
      ASSERT_EQ(1u, reports.size());
      EXPECT_EQ(ENOSPC, reports[0].error);
      EXPECT_EQ(page, dir.Read("web/p.htm"));
      EXPECT_FALSE(fs::is_symlink(dir.Join(redirecting ? "out/p.htm" : "web/~tempfil.$$$")))
          << "the partial output is removed";
    }
  }
}
#endif

// --- paths beyond the work areas --------------------------------------------------------------

TEST_F(Placement, TreePathBeyondItsAreaIsRefusedNotCut) {
  dir.Write(InPage("p.htm"), kPage);
  // "out/" plus the page's name gives 259 characters at most for the tree copy.
  std::string base = dir.Join("out");
  std::string name_fits(259 - base.size() - 1, 'n');
  name_fits.replace(name_fits.size() - 4, 4, ".htm");
  std::string name_long = "n" + name_fits;
  dir.Write(InPage(name_fits), kPage);
  dir.Write(InPage(name_long), kPage);
  Settings(true, true);

  EXPECT_EQ(kConvertDone, Run(name_fits));
  EXPECT_EQ(Converted(0), dir.Read("out/" + name_fits));
  EXPECT_TRUE(reports.empty());

  EXPECT_EQ(kConvertFailed, Run(name_long));
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(ENAMETOOLONG, reports[0].error);
  EXPECT_FALSE(dir.Exists("out/" + name_long));

  // A second run needs room for the previous result's .bak as well: refused, and it stays.
  reports.clear();
  EXPECT_EQ(kConvertFailed, Run(name_fits));
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(ENAMETOOLONG, reports[0].error);
  EXPECT_EQ(Converted(0), dir.Read("out/" + name_fits));
  EXPECT_EQ(kPage, dir.Read(InPage(name_fits)));
}

#ifndef _WIN32
TEST_F(Placement, PageWhoseFullPathDoesNotFitIsRefused) {
  // Deeper than the walk would go; relative_dir stays that of the web root.
  std::string deep = "web";
  while (dir.Join(deep).size() < 1030) deep += "/" + std::string(200, 'd');
  dir.Write(deep + "/p.htm", kPage);
  ConvertResult result;
  {
    ScopedCurrentDir here(dir.Join(deep));
    result = ConvertFile("p.htm", url_count, byte_count);
  }
  EXPECT_EQ(kConvertFailed, result);
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(ENAMETOOLONG, reports[0].error);
  EXPECT_EQ("p.htm", reports[0].path) << "only the bare name is known to fit";
  EXPECT_EQ(kPage, dir.Read(deep + "/p.htm"));
  EXPECT_FALSE(dir.Exists(deep + "/~tempfil.$$$"));
}
#endif

// --- CreateDirectoryPath ----------------------------------------------------------------------

TEST(CreateDirectoryPath, MakesEveryMissingDirectoryAlongThePath) {
  TempDir dir;
  std::string deep = dir.Join("a/b/c");
  EXPECT_EQ(1, CreateDirectoryPath(deep.c_str()));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(0, CreateDirectoryPath(deep.c_str()));
  EXPECT_EQ(kPlatErrorAlreadyExists, PlatLastError());
  std::string too_long = dir.Join(std::string(300, 'x'));
  EXPECT_EQ(0, CreateDirectoryPath(too_long.c_str()));
}

}  // namespace
