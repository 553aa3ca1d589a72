// output_placement_test.cpp: what ConvertFile leaves on disk for each placement, every question
// of a failed step answered with Abort, Retry and Ignore, and the pages it refuses.
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/output_placement.h"
#include "engine/placement_errors.h"
#include "job/job_state.h"
#include "tests/engine/placement_fixture.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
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
  EXPECT_EQ(c.urls, statistics.urls_converted);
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

// What the walk learnt of the tree's folder can be out of date by the time the page is placed:
// a folder said to be there that went is made again, one replaced by a file refuses the page and
// leaves the file, and a working file said to be absent that came since is never written over.
TEST_F(Placement, TreeFolderFactsOutOfDateLoseNothing) {
  PageIn("docs");
  Settings(true, false);
  dir.Write(InPage("p.htm"), kPage);
  options.tree_folder.outside_web_root = true;
  options.tree_folder.folder_there = true;
  options.tree_folder.copy_absent = true;
  options.tree_folder.no_working_file = true;

  ASSERT_FALSE(dir.Exists("out/docs"));
  EXPECT_EQ(kConvertDone, Run()) << "a folder gone since is made";
  EXPECT_EQ(Converted(1), dir.Read("out/docs/p.htm"));

  fs::remove_all(dir.Join("out/docs"));
  dir.Write("out/docs", "a file where the folder was");
  file_reply = 1;
  EXPECT_EQ(kConvertFailed, Run());
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(ENOTDIR, reports[0].error);
  EXPECT_EQ("a file where the folder was", dir.Read("out/docs"));

  reports.clear();
  fs::remove(dir.Join("out/docs"));
  dir.Write("out/docs/~tempfil.$$$", "an interrupted run's converted text");
  EXPECT_EQ(kConvertFailed, Run());
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(kErrorLeftoverTemporary, reports[0].error);
  EXPECT_EQ("an interrupted run's converted text", dir.Read("out/docs/~tempfil.$$$"));
  EXPECT_FALSE(dir.Exists("out/docs/p.htm"));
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

// --- the tree guarded against the web root -------------------------------------------------

struct InsideCase {
  const char* what;
  const char* redirection;  // relative to the temporary directory ("" for itself); '@' a link to web
  const char* page_dirs;
};

class TreeInWebRoot : public Placement, public ::testing::WithParamInterface<InsideCase> {};

// A copy that would land inside the web root would overwrite the site's pages or be walked again:
// refused, with nothing written, however the redirection directory is spelt.
TEST_P(TreeInWebRoot, CopyIsRefusedAndNothingIsWritten) {
  const InsideCase& c = GetParam();
  std::string redirection = c.redirection;
#ifdef _WIN32
  if (redirection == "@") GTEST_SKIP() << "the spelling through a link is a POSIX case";
#else
  if (redirection == "@") {
    fs::create_directory_symlink(dir.Join("web"), dir.Join("link"));
    redirection = "link";
  }
#endif
  for (bool make_baks : {false, true}) {
    SCOPED_TRACE(make_baks ? "with backups" : "without backups");
    reports.clear();
    PageIn(c.page_dirs);
    Settings(true, make_baks, "");
    options.redirection_directory = redirection.empty() ? dir.path : dir.Join(redirection);
    dir.Write(InPage("p.htm"), kPage);
    const Tree before = dir.Tree();

    EXPECT_EQ(kConvertFailed, Run());
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(FullPathOf(InPage("p.htm")), reports[0].path);
    EXPECT_EQ(kErrorTreeInWebRoot, reports[0].error);
    EXPECT_EQ(before, dir.Tree());
    EXPECT_TRUE(questions.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeInWebRoot,
    ::testing::Values(InsideCase{"TheWebRoot", "web", ""}, InsideCase{"TheWebRootSpeltWithDot", "web/./", "docs"},
                      InsideCase{"Child", "web/docs", ""}, InsideCase{"Grandchild", "web/docs/old", "docs"},
                      InsideCase{"ParentForAPageBelowTheWebRootsName", "", "web"},
                      InsideCase{"ThroughALink", "@", ""}),
    [](const ::testing::TestParamInfo<InsideCase>& info) { return std::string(info.param.what); });

// Only the copy's own place counts: a parent of the web root takes the web root's own pages.
TEST_F(Placement, TreeBesideTheWebRootIsWritten) {
  Settings(true, false, "");
  options.redirection_directory = dir.path;
  dir.Write(InPage("p.htm"), kPage);
  EXPECT_EQ(kConvertDone, Run());
  EXPECT_EQ(Converted(0), dir.Read("p.htm"));
  EXPECT_EQ(kPage, dir.Read("web/p.htm"));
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

#endif

#ifdef __GLIBC__
// The output as a full disk gives it: created for real, every write refused with ENOSPC.
ssize_t RefuseWrite(void*, const char*, size_t) {
  errno = ENOSPC;
  return -1;
}

FILE* CreateOnFullDisk(const char* name) {
  FILE* made = PlatCreateNewFile(name);
  if (!made) return nullptr;
  fclose(made);
  cookie_io_functions_t refusing = {nullptr, RefuseWrite, nullptr, nullptr};
  return fopencookie(nullptr, "wb", refusing);
}

// Writes fail while the pass runs for a large page, at the final flush for a small one. Either
// way the page is never replaced and the partial output is removed.
TEST_F(Placement, WriteAndFlushFailuresKeepThePage) {
  placement_create_output = CreateOnFullDisk;
  for (size_t size : {size_t{100}, size_t{1} << 20}) {
    for (bool redirecting : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (redirecting ? " redirecting" : " replacing"));
      reports.clear();
      fs::remove_all(dir.Join("out"));
      Settings(redirecting, false);
      std::string page = std::string(kPage) + std::string(size, 'x');
      dir.Write("web/p.htm", page);
      dir.Write("out/p.htm", "previous");

      EXPECT_EQ(kConvertFailed, Run());
      ASSERT_EQ(1u, reports.size());
      EXPECT_EQ(ENOSPC, reports[0].error);
      EXPECT_EQ((Tree{{"web/p.htm", page}, {"out/p.htm", "previous"}}), dir.Tree());
    }
  }
}
#endif

// --- working names and links ------------------------------------------------------------------

struct LeftoverCase {
  const char* what;
  bool redirecting;
  const char* leftover;  // relative to the temporary directory
  int error;
};

class Leftover : public Placement, public ::testing::WithParamInterface<LeftoverCase> {};

// A working file left by an interrupted run may hold the only copy of a text: it is never reused
// or removed, and the page is refused with the text that says so.
TEST_P(Leftover, IsKeptAndThePageIsRefused) {
  const LeftoverCase& c = GetParam();
  for (bool make_baks : {false, true}) {
    SCOPED_TRACE(make_baks ? "with backups" : "without backups");
    reports.clear();
    Settings(c.redirecting, make_baks);
    dir.Write("web/p.htm", kPage);
    dir.Write(c.leftover, "text of an interrupted run");
    const Tree before = dir.Tree();

    EXPECT_EQ(kConvertFailed, Run());
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(FullPathOf("web/p.htm"), reports[0].path);
    EXPECT_EQ(c.error, reports[0].error);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(before, dir.Tree());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Leftover,
    ::testing::Values(LeftoverCase{"Temporary", false, "web/~tempfil.$$$", kErrorLeftoverTemporary},
                      LeftoverCase{"Holding", false, "web/~tempold.$$$", kErrorLeftoverHolding},
                      LeftoverCase{"TemporaryInTheTree", true, "out/~tempfil.$$$", kErrorLeftoverTemporary}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.what); });

#ifndef _WIN32
// A link at the temporary name is never written through, dangling or not; a link at the tree
// copy's place is replaced by the copy, and what it leads to stays as it is.
TEST_F(Placement, LinksAreNeverWrittenThrough) {
  dir.Write("target", "precious");
  for (const char* leads_to : {"target", "missing"}) {
    SCOPED_TRACE(leads_to);
    reports.clear();
    Settings(false, false);
    dir.Write("web/p.htm", kPage);
    fs::create_symlink(dir.Join(leads_to), dir.Join("web/~tempfil.$$$"));
    EXPECT_EQ(kConvertFailed, Run());
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(kErrorLeftoverTemporary, reports[0].error);
    EXPECT_EQ(kPage, dir.Read("web/p.htm"));
    EXPECT_TRUE(fs::is_symlink(dir.Join("web/~tempfil.$$$")));
    EXPECT_FALSE(fs::exists(dir.Join("missing")));
    fs::remove(dir.Join("web/~tempfil.$$$"));
  }
  EXPECT_EQ("precious", dir.Read("target"));

  for (bool make_baks : {false, true}) {
    SCOPED_TRACE(make_baks ? "tree, with backups" : "tree, without backups");
    fs::remove_all(dir.Join("out"));
    Settings(true, make_baks);
    fs::create_symlink(dir.Join("target"), dir.Join("out/p.htm"));
    EXPECT_EQ(kConvertDone, Run());
    EXPECT_FALSE(fs::is_symlink(dir.Join("out/p.htm")));
    EXPECT_EQ(Converted(0), dir.Read("out/p.htm"));
    EXPECT_EQ("precious", dir.Read("target"));
  }
}
#endif

// --- the page changed by another program -----------------------------------------------------

struct ChangedCase {
  const char* what;
  bool redirecting;
  bool make_baks;
  bool hard_links;
  bool replaced;  // the other program puts a new file in its place, else it appends
};

class PageChanged : public Placement, public ::testing::WithParamInterface<ChangedCase> {};

int NoHardLink(const char*, const char*) { return EPERM; }

// The page stays as the other program left it, the conversion of its older text goes, and the
// page is a file error; an older backup stays.
TEST_P(PageChanged, KeepsTheOtherProgramsText) {
  const ChangedCase& c = GetParam();
  Settings(c.redirecting, c.make_baks);
  if (!c.hard_links) placement_hard_link = NoHardLink;
  const std::string changed = std::string(kPage) + "<p>added meanwhile</p>\r\n";
  dir.Write("web/p.htm", kPage);
  dir.Write("web/p.htm.bak", "older");
  AtCheck([&] {
    if (c.replaced) {
      dir.Write("new.htm", changed);
      fs::rename(dir.Join("new.htm"), dir.Join("web/p.htm"));
    } else {
      std::ofstream(dir.Join("web/p.htm"), std::ios::binary | std::ios::app) << "<p>added meanwhile</p>\r\n";
    }
  });

  EXPECT_EQ(kConvertFailed, Run());
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(FullPathOf("web/p.htm"), reports[0].path);
  EXPECT_EQ(kErrorPageChanged, reports[0].error);
  EXPECT_TRUE(questions.empty());
  Tree expected{{"web/p.htm", changed}, {"web/p.htm.bak", "older"}};
  EXPECT_EQ(expected, dir.Tree());
  EXPECT_EQ(0, statistics.urls_converted) << "the run's total has no URLs of a page left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageChanged,
    ::testing::Values(ChangedCase{"NoBackupAppended", false, false, true, false},
                      ChangedCase{"NoBackupReplaced", false, false, true, true},
                      ChangedCase{"BackupAppended", false, true, true, false},
                      ChangedCase{"BackupReplaced", false, true, true, true},
                      ChangedCase{"BackupWithoutHardLinksAppended", false, true, false, false},
                      ChangedCase{"TreeAppended", true, false, true, false},
                      ChangedCase{"TreeReplaced", true, true, true, true}),
    [](const ::testing::TestParamInfo<ChangedCase>& info) { return std::string(info.param.what); });

// A change made while a question waits is seen before the retried step replaces the page.
TEST_F(Placement, PageChangedWhileAQuestionWaitedIsKept) {
  Settings(false, false);
  dir.Write("web/p.htm", kPage);
  AtCheck([&] { fs::rename(dir.Join("web/~tempfil.$$$"), dir.Join("web/aside")); });
  script = {{kRetry, [&] {
               fs::rename(dir.Join("web/aside"), dir.Join("web/~tempfil.$$$"));
               dir.Write("web/p.htm", "rewritten meanwhile");
             }}};
  EXPECT_EQ(kConvertFailed, Run());
  ASSERT_EQ(1u, questions.size());
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(kErrorPageChanged, reports[0].error);
  EXPECT_EQ((Tree{{"web/p.htm", "rewritten meanwhile"}}), dir.Tree());
}

// --- the backup as a second name, the renamings as the fallback ------------------------------

// The page's name holds a whole text at every moment: when the converted text is about to take
// it, the .bak is already a second name of the page, or without hard links a whole copy of it;
// the page is never renamed away first.
// The folder's listing said the page had no backup and no holding file beside it: the page is
// converted without looking for them, and where a backup came after the listing it is kept byte
// for byte and the page keeps its text, whether the backup is a second name or a copy.
TEST_F(Placement, BackupAbsentFromTheListingIsNeverWrittenOver) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links");
    fs::remove_all(dir.Join("web"));
    placement_hard_link = hard_links ? PlatLinkFile : NoHardLink;
    Settings(false, true);
    options.backup_absent = true;
    options.hold_absent = true;
    dir.Write("web/p.htm", kPage);
    EXPECT_EQ(kConvertDone, Run());
    EXPECT_EQ(Converted(0), dir.Read("web/p.htm"));
    EXPECT_EQ(kPage, dir.Read("web/p.htm.bak"));

    dir.Write("web/p.htm", kPage);
    dir.Write("web/p.htm.bak", "came after the listing");
    script = {{kIgnore, nullptr}};
    answered = 0;
    EXPECT_NE(kConvertDone, Run());
    EXPECT_EQ("came after the listing", dir.Read("web/p.htm.bak"));
    EXPECT_EQ(kPage, dir.Read("web/p.htm"));
    EXPECT_FALSE(dir.Exists("web/~tempfil.$$$"));
  }
  placement_hard_link = PlatLinkFile;
}

TEST_F(Placement, BackupIsMadeBeforeThePageIsReplaced) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links");
    fs::remove_all(dir.Join("web"));
    placement_hard_link = hard_links ? PlatLinkFile : NoHardLink;
    Settings(false, true);
    dir.Write("web/p.htm", kPage);
    dir.Write("web/p.htm.bak", "older");
    static int checks;
    static bool linked_before_swap;
    static bool page_at_every_check;
    static std::string backup_before_swap;
    static std::string page_path, backup_path;
    checks = 0;
    linked_before_swap = false;
    page_at_every_check = true;
    page_path = dir.Join("web/p.htm");
    backup_path = dir.Join("web/p.htm.bak");
    placement_check_hook = [] {
      ++checks;
      linked_before_swap = PlatSameFile(page_path.c_str(), backup_path.c_str());
      page_at_every_check = page_at_every_check && PlatFileExists(page_path.c_str());
      std::ifstream backup(backup_path, std::ios::binary);
      backup_before_swap.assign(std::istreambuf_iterator<char>(backup), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(kConvertDone, Run());
    placement_check_hook = nullptr;
    EXPECT_EQ(hard_links, linked_before_swap);
    EXPECT_TRUE(page_at_every_check) << "the page was renamed away before its replacement";
    EXPECT_EQ(kPage, backup_before_swap) << "the backup is whole before the page is replaced";
    EXPECT_LE(2, checks) << "looked at before the older backup goes and again before the swap";
    EXPECT_EQ((Tree{{"web/p.htm", Converted(0)}, {"web/p.htm.bak", kPage}}), dir.Tree());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(questions.empty());
  }
}

// --- the page's rights ------------------------------------------------------------------------

#ifdef _WIN32
// The converted page and the tree's copy keep the attributes a user set on the page.
TEST_F(Placement, ConvertedPageKeepsItsAttributes) {
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  for (bool redirecting : {false, true}) {
    SCOPED_TRACE(redirecting ? "tree" : "in place");
    Settings(redirecting, false);
    std::string page = dir.Join("web/p.htm");
    SetFileAttributesA(page.c_str(), FILE_ATTRIBUTE_NORMAL);
    dir.Write("web/p.htm", kPage);
    ASSERT_TRUE(SetFileAttributesA(page.c_str(), kept));
    if ((GetFileAttributesA(page.c_str()) & kept) != kept) GTEST_SKIP() << "attributes not kept here";
    EXPECT_EQ(kConvertDone, Run());
    std::string result = redirecting ? dir.Join("out/p.htm") : page;
    EXPECT_EQ(Converted(0), dir.Read(redirecting ? "out/p.htm" : "web/p.htm"));
    EXPECT_EQ(kept, GetFileAttributesA(result.c_str()) & kept);
    SetFileAttributesA(page.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}
#else
// The converted page keeps its mode, owner and group; the tree's copy gets the page's mode.
TEST_F(Placement, ConvertedPageKeepsItsRights) {
  const bool root = RunningAsRoot();
  for (bool redirecting : {false, true}) {
    SCOPED_TRACE(redirecting ? "tree" : "in place");
    Settings(redirecting, true);
    std::string page = dir.Join("web/p.htm");
    dir.Write("web/p.htm", kPage);
    ASSERT_EQ(0, chmod(page.c_str(), 0600));
    if (root) {
      ASSERT_EQ(0, chown(page.c_str(), 48211, 48213));
    }
    EXPECT_EQ(kConvertDone, Run());
    struct stat info;
    ASSERT_EQ(0, stat(redirecting ? dir.Join("out/p.htm").c_str() : page.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    if (root && !redirecting) {
      EXPECT_EQ(48211u, info.st_uid);
      EXPECT_EQ(48213u, info.st_gid);
    }
    if (redirecting) {
      EXPECT_EQ(geteuid(), info.st_uid) << "the tree is the user's own";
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
  // Deeper than the walk would go; the page context stays that of the web root.
  std::string deep = "web";
  while (dir.Join(deep).size() < 1030) deep += "/" + std::string(200, 'd');
  dir.Write(deep + "/p.htm", kPage);
  ConvertResult result;
  {
    ScopedCurrentDir here(dir.Join(deep));
    result = ConvertHere("p.htm");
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
