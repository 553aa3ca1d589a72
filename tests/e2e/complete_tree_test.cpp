// complete_tree_test.cpp: zolvane-cli making a redirected tree that works on its own (the other
// files copied, kept current, never written through a link), refusing a web root one folder above
// the site's own, and naming the links that other options would convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/run_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string CliPath() { return NativeBuildPath(ZOLVANE_CLI_PATH); }

struct TreeRun {
  TempDir temp;
  TreeRun() {
    fs::create_directories(temp.Join("scratch"));
    fs::create_directories(temp.Join("out"));
  }
  ProcessRun Cli(std::vector<std::string> args) {
    return RunProcess(CliPath(), args, "", temp.path, temp.Join("scratch"));
  }
};

const std::vector<std::string> kRedirectArgs = {"-q",         "--base-url", "www.example.test", "--web-root", "site",
                                                "--redirect", "out",        "--copy-other-files"};

// Whether out holds line whole; Windows ends its lines with "\r\n".
bool HasLine(std::string out, const std::string& line) {
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  return out.find(line + "\n") != std::string::npos;
}

// A site of a converted page, a page with nothing to convert, a picture, a style sheet in a
// subfolder, and the program's own backup, which is never copied.
void WriteSite(const TempDir& temp) {
  temp.Write("site/index.html", "<img src=\"http://www.example.test/logo.png\"><a href=\"http://www.example.test/sub/\">s</a>");
  temp.Write("site/plain.html", "<p>nothing to convert</p>");
  temp.Write("site/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0picture", 17));
  temp.Write("site/sub/style.css", "body { color: red }");
  temp.Write("site/index.html.bak", "an old backup");
}

TEST(CompleteTree, OtherFilesAreCopiedOnceAndKeptCurrent) {
  TreeRun run;
  WriteSite(run.temp);
  const fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(run.temp.Join("site/logo.png"), old_time);
#ifndef _WIN32
  fs::permissions(run.temp.Join("site/logo.png"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif

  ProcessRun first = run.Cli(kRedirectArgs);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_TRUE(HasLine(first.out, "Other files copied into the tree: 2, already there as they are: 0")) << first.out;
  // Pages, other files and folders are all there; the site's backup is not.
  EXPECT_EQ(run.temp.Read("out/logo.png"), run.temp.Read("site/logo.png"));
  EXPECT_EQ(run.temp.Read("out/sub/style.css"), "body { color: red }");
  EXPECT_EQ(run.temp.Read("out/plain.html"), "<p>nothing to convert</p>");
  EXPECT_EQ(run.temp.Read("out/index.html"), "<img src=\"logo.png\"><a href=\"sub/\">s</a>");
  EXPECT_FALSE(run.temp.Exists("out/index.html.bak"));
  EXPECT_EQ(fs::last_write_time(run.temp.Join("out/logo.png")), fs::last_write_time(run.temp.Join("site/logo.png")));
#ifndef _WIN32
  EXPECT_EQ(fs::status(run.temp.Join("out/logo.png")).permissions(), fs::status(run.temp.Join("site/logo.png")).permissions());
#endif

  // A second run finds every copy current and copies nothing, so no backup of one is made.
  ProcessRun second = run.Cli(kRedirectArgs);
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(HasLine(second.out, "Other files copied into the tree: 0, already there as they are: 2")) << second.out;
  EXPECT_FALSE(run.temp.Exists("out/logo.png.bak"));

  // A changed file replaces its copy, which is kept as its backup; without backups it is not.
  run.temp.Write("site/logo.png", "another picture");
  ProcessRun third = run.Cli(kRedirectArgs);
  ASSERT_EQ(third.exit_code, 0) << third.err;
  EXPECT_TRUE(HasLine(third.out, "Other files copied into the tree: 1, already there as they are: 1")) << third.out;
  EXPECT_EQ(run.temp.Read("out/logo.png"), "another picture");
  EXPECT_EQ(run.temp.Read("out/logo.png.bak"), std::string("\x89PNG\r\n\x1a\n\0\0picture", 17));
  run.temp.Write("site/sub/style.css", "body { color: blue }");
  std::vector<std::string> no_backups = kRedirectArgs;
  no_backups.push_back("--no-backups");
  ASSERT_EQ(run.Cli(no_backups).exit_code, 0);
  EXPECT_EQ(run.temp.Read("out/sub/style.css"), "body { color: blue }");
  EXPECT_FALSE(run.temp.Exists("out/sub/style.css.bak"));
  // No working file is left anywhere.
  for (const auto& entry : fs::recursive_directory_iterator(run.temp.Join("out")))
    EXPECT_EQ(entry.path().filename().string().find("~temp"), std::string::npos) << entry.path();
}

TEST(CompleteTree, WithoutTheOptionOnlyPagesGoToTheTree) {
  TreeRun run;
  WriteSite(run.temp);
  std::vector<std::string> args(kRedirectArgs.begin(), kRedirectArgs.end() - 1);
  ProcessRun result = run.Cli(args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(run.temp.Exists("out/index.html"));
  EXPECT_FALSE(run.temp.Exists("out/logo.png"));
  EXPECT_FALSE(run.temp.Exists("out/sub/style.css"));
  EXPECT_EQ(result.out.find("Other files"), std::string::npos);
}

#ifndef _WIN32
// A link in the tree where a copy goes is replaced by the copy; the file it leads to is untouched.
TEST(CompleteTree, ACopyNeverWritesThroughALink) {
  TreeRun run;
  WriteSite(run.temp);
  run.temp.Write("victim.txt", "not to be touched");
  fs::create_directories(run.temp.Join("out/sub"));
  fs::create_symlink(run.temp.Join("victim.txt"), run.temp.Join("out/sub/style.css"));
  ProcessRun result = run.Cli(kRedirectArgs);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(run.temp.Read("victim.txt"), "not to be touched");
  EXPECT_FALSE(fs::is_symlink(run.temp.Join("out/sub/style.css")));
  EXPECT_EQ(run.temp.Read("out/sub/style.css"), "body { color: red }");
  EXPECT_FALSE(run.temp.Exists("out/sub/style.css.bak"));  // a link is replaced, not backed up
}
#endif

// A copy that cannot be made is a file error of the run, and the rest go on.
TEST(CompleteTree, AFolderInTheWayOfACopyIsAFileError) {
  TreeRun run;
  WriteSite(run.temp);
  fs::create_directories(run.temp.Join("out/logo.png"));
  ProcessRun result = run.Cli(kRedirectArgs);
  EXPECT_EQ(result.exit_code, 4) << result.out << result.err;
  EXPECT_NE(result.err.find("logo.png"), std::string::npos) << result.err;
  EXPECT_EQ(run.temp.Read("out/sub/style.css"), "body { color: red }");
}

TEST(CompleteTree, TheOptionNeedsARedirection) {
  TreeRun run;
  WriteSite(run.temp);
  ProcessRun result = run.Cli({"--base-url", "www.example.test", "--web-root", "site", "--copy-other-files"});
  EXPECT_EQ(result.exit_code, 64);
  EXPECT_NE(result.err.find("--copy-other-files needs --redirect"), std::string::npos) << result.err;
}

// The web root a mirroring tool's -P folder gives, one above the host's folder: refused, naming the
// folder to give, before any page is touched.
TEST(CompleteTree, AWebRootAboveTheSitesFolderIsRefused) {
  TreeRun run;
  run.temp.Write("mirror/www.example.test/index.html", "<a href=\"http://www.example.test/a.html\">a</a>");
  run.temp.Write("mirror/notes.txt", "not a page");
  const std::vector<std::string> args = {"--base-url", "www.example.test", "--web-root", "mirror"};
  ProcessRun refused = run.Cli(args);
  EXPECT_EQ(refused.exit_code, 64);
  const std::string folder = (fs::path(run.temp.path) / "mirror" / "www.example.test" / "").make_preferred().string();
  EXPECT_NE(refused.err.find("give --web-root " + folder), std::string::npos) << refused.err;
  EXPECT_EQ(run.temp.Read("mirror/www.example.test/index.html"), "<a href=\"http://www.example.test/a.html\">a</a>");
  EXPECT_FALSE(run.temp.Exists("mirror/www.example.test/index.html.bak"));

  // A page of its own in the web root makes it a web root as given; so does the right folder.
  run.temp.Write("mirror/index.html", "<p>home</p>");
  EXPECT_EQ(run.Cli(args).exit_code, 0);
  fs::remove(run.temp.Join("mirror/index.html"));
  EXPECT_EQ(run.Cli({"--base-url", "www.example.test", "--web-root", "mirror/www.example.test"}).exit_code, 0);
}

// A page as a CMS writes it: links of the site in the forms only the extended pass reads, and the
// old host without "www." and another port, some of whose links name files of the copy.
void WriteCmsSite(const TempDir& temp) {
  temp.Write("site/index.html",
             "<link rel='stylesheet' href='http://www.example.test/style.css?ver=6.1' />\n"
             "<img src=\"http://www.example.test/a.png\" srcset=\"http://www.example.test/a.png 1x, "
             "http://www.example.test/a-2x.png 2x\">\n"
             "<a href=https://www.example.test/post/>post</a>\n"
             "<div style=\"background: url(http://www.example.test/a.png)\"></div>\n"
             "<a href=\"http://example.test/post/\">old</a> <a href=\"http://example.test/a.png\">old</a>\n"
             "<a href=\"http://example.test/gone.html\">gone</a>\n"
             "<a href=\"http://www.example.test:8080/a.png\">port</a>\n"
             "<a href=\"http://cdn.example.test/a.png\">another host</a>\n"
             "<p>Write to www.example.test, or EXAMPLE.TEST in capitals.</p>\n");
  temp.Write("site/style.css", "body{}");
  temp.Write("site/a.png", "png");
  temp.Write("site/a-2x.png", "png2");
  temp.Write("site/post/index.html", "<p>post</p>");
}

TEST(CompleteTree, TheSummaryLeadsToTheOptionsThatConvertTheRest) {
  TreeRun run;
  WriteCmsSite(run.temp);
  ProcessRun classic = run.Cli({"-q", "--base-url", "www.example.test", "--web-root", "site"});
  ASSERT_EQ(classic.exit_code, 0) << classic.err;
  // One link converted (the img's src); the stylesheet, the two srcset candidates, the unquoted
  // https link and the url() are left.
  EXPECT_TRUE(HasLine(classic.out,
                      "5 links of the site stand in forms the classic pass leaves (https://, single-quoted or "
                      "unquoted values, srcset, url()); --extended converts them."))
      << classic.out;
  // example.test's three links, two of which name files of the copy; the port's one; never
  // cdn.example.test, and never a mention in the text.
  EXPECT_TRUE(HasLine(classic.out, "2 links to example.test, which looks like the site's host, name files of the "
                                   "copy; --extended --alias example.test converts them."))
      << classic.out;
  EXPECT_TRUE(HasLine(classic.out, "1 link to www.example.test:8080, which looks like the site's host, names a "
                                   "file of the copy; --extended --alias www.example.test:8080 converts it."))
      << classic.out;
  EXPECT_EQ(classic.out.find("cdn."), std::string::npos) << classic.out;

  // The extended run with the alias converts them: nothing is left to say of example.test.
  ProcessRun extended = run.Cli(
      {"-q", "--base-url", "www.example.test", "--web-root", "site", "--extended", "--alias", "example.test"});
  ASSERT_EQ(extended.exit_code, 0) << extended.err;
  EXPECT_EQ(extended.out.find("--extended converts"), std::string::npos) << extended.out;
  EXPECT_EQ(extended.out.find("to example.test,"), std::string::npos) << extended.out;
  // Another port is still another address, until it is given as an alias too.
  EXPECT_NE(extended.out.find("1 link to www.example.test:8080,"), std::string::npos) << extended.out;
}

}  // namespace
